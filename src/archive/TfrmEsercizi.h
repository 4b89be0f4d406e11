/*
 * The financial years window: a TfrmTabellaCodici that refreshes the session's years after a post.
 */
#pragma once

#include "TfrmTabellaCodici.h"

class TfrmEsercizi : public TfrmTabellaCodici
{
    Q_OBJECT
public:
    explicit TfrmEsercizi(Sessione &sessione, QWidget *parent = nullptr);

    static const QString PromptCancellazione;

private:
    void IB_Query1AfterPost();
};
