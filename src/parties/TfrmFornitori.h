#pragma once

#include "TfrmAnagrafica.h"

class TfrmFornitori : public TfrmAnagrafica
{
    Q_OBJECT
public:
    explicit TfrmFornitori(Sessione &sessione, QWidget *parent = nullptr);
};
