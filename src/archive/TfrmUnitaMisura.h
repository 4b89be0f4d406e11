/*
 * The units-of-measure window, a code table with its own description.
 */
#pragma once

#include "TfrmTabellaCodici.h"

class TfrmUnitaMisura : public TfrmTabellaCodici
{
    Q_OBJECT
public:
    explicit TfrmUnitaMisura(Sessione &sessione, QWidget *parent = nullptr);
};
