/*
 * The article categories window, a TfrmTabellaCodici with its own description.
 */
#pragma once

#include "TfrmTabellaCodici.h"

class TfrmCategorie : public TfrmTabellaCodici
{
    Q_OBJECT
public:
    explicit TfrmCategorie(Sessione &sessione, QWidget *parent = nullptr);
};
