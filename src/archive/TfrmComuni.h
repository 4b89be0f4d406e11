/*
 * The municipalities window, a TfrmTabellaCodici with its own grid columns.
 */
#pragma once

#include "TfrmTabellaCodici.h"

class TfrmComuni : public TfrmTabellaCodici
{
    Q_OBJECT
public:
    explicit TfrmComuni(Sessione &sessione, QWidget *parent = nullptr);
};
