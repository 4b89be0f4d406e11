#pragma once

#include "TfrmAnagrafica.h"

class TfrmClienti : public TfrmAnagrafica
{
    Q_OBJECT
public:
    explicit TfrmClienti(Sessione &sessione, QWidget *parent = nullptr);
};
