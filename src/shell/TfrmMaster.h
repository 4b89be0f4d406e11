#pragma once

#include "Attachment.h"
#include "Configurazione.h"
#include "Dataset.h"
#include "Prodotto.h"
#include "Sessione.h"
#include "Transaction.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <exception>
#include <functional>
#include <optional>

#include <QLabel>
class QMdiSubWindow;
class AreaDiLavoro;
class Banner;
class Navigatore;
class TfrmSelezioneAnno;
class TfrmFastReport;

// The main window: the multiple-document frame with its menu and navigator, the owner of the one
// database session, the current fiscal year, the title panel, the help bar and the status bar.
class GuidaPrimoAvvio;

class TfrmMaster : public QMainWindow, public Sessione
{
    Q_OBJECT
public:
    static constexpr const char *TitoloApplicazione = Prodotto::Titolo;
    static constexpr const char *Versione = Prodotto::Versione;
    static const QString MessaggioConnessioneFallita;
    static const QString DomandaRicalcoloGiacenze;
    static const QString RicalcoloRiuscito;
    static const QString RicalcoloNonRiuscito; // %1 why
    static const QString StatoSottoScorta;     // %1 articles below their minimum
    static const QString StatoUnoSottoScorta;
    static const QString StatoNessunoSottoScorta;
    static constexpr int RitardoSottoScorta = 400; // ms after the start
    static const QString MotivoConnessioneFallita; // %1: what the engine said, below the former
    static const QString MessaggioConnessioneInCorso;
    static const QString MessaggioChiudereFinestre;
    static const QString MessaggioNonDisponibile;
    static const QString MessaggioGuidaNonAperta;     // %1: the help page
    static const QString MessaggioOpzioniIlleggibili; // %1: the file
    static const QString TitoloAttesa;
    static const QString MessaggioAggiornamentoTabelle; // %1 of %2
    static const QString MessaggioAggiornamentoIndici;  // %1 of %2
    static const QString MessaggioAggiornamentoTotali;  // %1 of %2
    static const QString DomandaCopia;
    static const QString DomandaRipristino;
    static const QString DomandaCopiaSenzaProva;
    static const QString CopiaRiuscita;
    static const QString CopiaFallita;
    static const QString RipristinoRiuscito;
    static const QString RipristinoFallito;
    static const QString TitoloSceltaCopia;
    static const QString FiltroCopie;
    static constexpr int LarghezzaNavigatore = 100;
    static constexpr int AltezzaTitolo = 41;

    explicit TfrmMaster(QWidget *parent = nullptr);
    ~TfrmMaster() override;

    // Sessione
    db::Attachment &Conn() override { return m_conn; }
    bool ApriArchivio() override;
    dataset::Dataset &Anni() override { return *m_anni; }
    void impostaTitolo(const QString &testo) override;
    void impostaAiuto(const QString &testo) override;
    TfrmFastReport &frmFastReport() override;

    void LeggiConfigurazione();
    // Begins attaching the archive the settings name, so that the attach goes on while the
    // windows are built; the main window takes it over when it opens the archive. Settings
    // that cannot be read begin nothing: the window says why when it reads them.
    static void iniziaConnessione();
    void SalvaConfigurazione();
    void Disconnetti();
    // An error no window handled: a lost connection is dropped and told once, anything else is
    // shown in an Italian sentence.
    void erroreNonGestito(const std::exception &errore);

    // The one command dispatcher: every menu item leads here.
    void mnuComuniClick(QAction *voce);
    // The help page: beside the executable, else in the program's folder.
    static QString paginaAiuto();
    // Backs up the archive ("B") or restores a backup over it ("R"); true when it was done.
    bool CopiaSicurezza(const QString &modo);
    // Finds the menu item with the navigator item's caption in the menu named like its group.
    void OutlookItemClick(const QString &gruppo, const QString &voce);
    // A further statistics window: several may be open at once.
    void apriStatistiche();
    QAction *voceMenu(const QString &nome) const;

    // Where the workspace picture stands for a main window of that client size.
    static QPoint posizioneSfondo(const QSize &areaCliente, const QSize &immagine = QSize(500, 50));

    bool connesso() const { return m_conn.isConnected(); }
    std::optional<int> annoCorrente() const;
    int annoRicordato() const { return m_config.annoRicordato; }
    void setAnnoRicordato(int anno) { m_config.annoRicordato = anno; }
    const Configurazione &configurazione() const { return m_config; }
    QString testoStato() const;
    bool barraAiutoVisibile() const;
    bool comandoInCorso() const { return m_comandoInCorso; }
    void setRipristinoInCorso(bool attivo) { m_ripristinoInCorso = attivo; }
    // The archive windows open in the workspace, in the order they were created.
    QList<QWidget *> finestreAperte() const;
    void setAbout(QWidget *about) { m_about = about; }
    QWidget *about() const { return m_about; }
    TfrmSelezioneAnno &frmSelezioneAnno();
    AreaDiLavoro *workspace() const { return m_area; }
    Navigatore *Outlook() const { return m_navigatore; }
    QLabel *pnlAbout() const { return m_pnlAbout; }
    QLabel *pnlHelp() const { return m_pnlHelp; }
    QLabel *pannelloSuggerimenti() const { return m_pannelloSuggerimenti; }
    GuidaPrimoAvvio *guidaPrimoAvvio() const { return m_guida; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void creaMenu();
    void creaNavigatore();
    void ConnAfterConnect();
    // What an archive of an earlier version lacks, added with a progress box when there is any.
    void aggiornaArchivio();
    void posizionaAnni();
    void AnniAfterScroll();
    void pnlHelpDblClick();
    // The status bar says how many articles are below their minimum.
    void aggiornaSottoScorta();
    // "Ricalcola giacenze": every article's stock from its movements alone, after a question.
    void ricalcolaGiacenze();
    void applicaBarraAiuto();
    bool avvisaSeFinestreAperte();
    void apriFinestra(const QString &nome, std::function<QWidget *()> crea, bool massimizzata);
    QMdiSubWindow *aggiungiFinestra(const QString &nome, QWidget *finestra);
    void mostraFinestra(QMdiSubWindow *contenitore, bool massimizzata);
    void attivazione(QMdiSubWindow *finestra);
    void sistemaOrizzontale();
    void sistemaIcone();
    void chiudiTutte();
    void aggiornaMenuFinestre();

    Configurazione m_config;
    db::Attachment m_conn;
    db::Transaction m_tran;
    dataset::Dataset *m_anni = nullptr;
    QPointer<QLabel> m_pnlAbout;
    Banner *m_banner = nullptr;
    QPointer<QLabel> m_pnlHelp;
    GuidaPrimoAvvio *m_guida = nullptr;
    QLabel *m_pannelloStato = nullptr;
    QLabel *m_pannelloScorta = nullptr;
    QLabel *m_pannelloSuggerimenti = nullptr; // the hints of the buttons under the pointer
    AreaDiLavoro *m_area = nullptr;
    Navigatore *m_navigatore = nullptr;
    QMenu *m_menuFinestre = nullptr;
    QList<QAction *> m_vociFinestre;
    TfrmSelezioneAnno *m_selezioneAnno = nullptr;
    TfrmFastReport *m_stampa = nullptr;
    QMap<QString, QPointer<QMdiSubWindow>> m_riferimenti;
    QPointer<QWidget> m_about;
    bool m_mostrato = false;
    bool m_comandoInCorso = false;
    bool m_ripristinoInCorso = false;
    bool m_copiaInCorso = false;
    bool m_configLeggibile = true;
};
