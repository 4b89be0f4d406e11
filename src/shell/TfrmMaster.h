#pragma once

#include "Anni.h"
#include "Attachment.h"
#include "Configurazione.h"
#include "Transaction.h"

#include <QMainWindow>

class QLabel;

// The main window: owner of the one database session, the current fiscal year, the title
// panel, the help bar and the status bar.
class TfrmMaster : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char *TitoloApplicazione = "Carnovelta - Gestione Ordini";
    static constexpr const char *Versione = "v1,03";
    static constexpr const char *MessaggioConnessioneFallita =
        "Impossibile connettersi all'archivio del programma!!!";

    explicit TfrmMaster(QWidget *parent = nullptr);
    ~TfrmMaster() override;

    void LeggiConfigurazione();
    void SalvaConfigurazione();
    // Connects when not connected; a failure is reported here and nowhere else.
    void ApriArchivio();
    void Disconnetti();

    bool connesso() const { return m_conn.isConnected(); }
    int annoRicordato() const { return m_config.annoRicordato; }
    void setAnnoRicordato(int anno) { m_config.annoRicordato = anno; }
    const Configurazione &configurazione() const { return m_config; }
    QString testoStato() const;
    bool barraAiutoVisibile() const;

    db::Attachment &Conn() { return m_conn; }
    db::Transaction &Tran() { return m_tran; }
    ::Anni &Anni() { return m_anni; }
    QLabel *pnlAbout() const { return m_pnlAbout; }
    QLabel *pnlHelp() const { return m_pnlHelp; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ConnAfterConnect();
    void AnniAfterScroll();
    void pnlHelpDblClick();
    void applicaBarraAiuto();

    Configurazione m_config;
    db::Attachment m_conn;
    db::Transaction m_tran;
    ::Anni m_anni;
    QLabel *m_pnlAbout = nullptr;
    QLabel *m_pnlHelp = nullptr;
    QLabel *m_pannelloStato = nullptr;
    bool m_mostrato = false;
    bool m_comandoInCorso = false;
    bool m_ripristinoInCorso = false;
};
