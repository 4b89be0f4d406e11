#include "TfrmFastReport.h"

#include "CartellaProgramma.h"
#include "ColonneElenco.h"
#include "CommandGuard.h"
#include "DbError.h"
#include "LetturaElenco.h"
#include "MemoriaLibera.h"
#include "MessageService.h"
#include "ReportEngine.h"
#include "ReportPreview.h"
#include "Statement.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QFile>
#include <QScreen>

namespace
{

report::ReportTable leggi(db::Attachment &conn, db::Transaction &tr, const QString &sql,
                          const QMap<QString, db::Value> &parametri)
{
    db::Statement s(conn, tr, sql);
    dataset::RowQuery::bind(s, parametri);
    s.execute();
    report::ReportTable tabella;
    for (int i = 0; i < s.columnCount(); ++i)
        tabella.columns.append(s.column(i).alias);
    while (s.fetch()) {
        QVector<QVariant> riga;
        riga.reserve(s.columnCount());
        for (const db::Value &v : s.row())
            riga.append(v.toVariant());
        tabella.rows.append(riga);
    }
    return tabella;
}

} // namespace

TfrmFastReport::TfrmFastReport(db::Attachment &connection, QObject *parent)
    : QObject(parent), m_conn(connection)
{
    m_mostra = [this](const report::PreparedReport &prepared) { apriAnteprima(prepared); };
}

report::ReportPreview *TfrmFastReport::apriAnteprima(const report::PreparedReport &prepared)
{
    auto *principale = qobject_cast<QWidget *>(parent());
    auto *anteprima = new report::ReportPreview(prepared, principale);
    anteprima->setWindowFlag(Qt::Window);
    anteprima->setAttribute(Qt::WA_DeleteOnClose);
    // a long list's rows and pages were many pieces of the heap: closed, they go back to the
    // system rather than stay with the program
    connect(anteprima, &QObject::destroyed, this, [] { restituisciMemoriaLibera(); });
    if (principale) {
        // below and right of the one opened before, never exactly over it
        int aperte = 0;
        for (const report::ReportPreview *altra : principale->findChildren<report::ReportPreview *>(
                 QString(), Qt::FindDirectChildrenOnly))
            aperte += altra != anteprima && altra->isVisible() ? 1 : 0;
        const int passo = 32 * (1 + aperte % 10);
        const QPoint posto = principale->geometry().topLeft() + QPoint(passo, passo);
        anteprima->move(posto);
        // as large as the screen allows below and right of that place (a title bar's room
        // kept), a page's width at least where there is room for it
        if (const QScreen *schermo = principale->screen()) {
            const QRect libero = schermo->availableGeometry();
            const QSize spazio(libero.right() - posto.x() - 8, libero.bottom() - posto.y() - 40);
            anteprima->resize(anteprima->size()
                                  .expandedTo(libero.size() * 0.8)
                                  .boundedTo(spazio)
                                  .expandedTo(QSize(400, 300)));
        }
    }
    anteprima->show();
    anteprima->raise();
    anteprima->activateWindow();
    return anteprima;
}

report::Layout TfrmFastReport::caricaLayout(const QString &nome)
{
    report::Layout layout;
    QString errore;
    for (const QString &percorso :
         {CartellaProgramma::fileInstallato(QStringLiteral("layouts/%1.json").arg(nome)),
          QStringLiteral(":/layouts/%1.json").arg(nome)}) {
        QFile file(percorso);
        if (!percorso.isEmpty() && file.open(QIODevice::ReadOnly) &&
            report::Layout::fromJson(file.readAll(), &layout, &errore))
            return layout;
    }
    throw db::DbError(
        {}, QStringLiteral("Impossibile leggere il modello di stampa %1. %2").arg(nome, errore));
}

void TfrmFastReport::segnalaErrore(const db::DbError &errore)
{
    dataset::CommandGuard::tell(m_conn, errore);
}

QMap<QString, db::Value> TfrmFastReport::valoriDefault()
{
    db::Transaction tr(m_conn, db::Transaction::Access::ReadOnly);
    db::Statement s(m_conn, tr, QStringLiteral("SELECT * FROM VALORIDEFAULT"));
    s.execute();
    QMap<QString, db::Value> riga;
    if (s.fetch())
        for (int i = 0; i < s.columnCount(); ++i)
            riga.insert(s.column(i).alias, s.value(i));
    return riga;
}

QString TfrmFastReport::intestazione(const QMap<QString, db::Value> &v)
{
    auto t = [&v](const char *colonna) {
        return v.value(QString::fromLatin1(colonna)).toString().trimmed();
    };
    // the parts the options fill, without the separators of those still empty
    QStringList localita{t("CAP"), t("COMUNE")};
    if (!t("SIGLAPROVINCIA").isEmpty())
        localita.append(QStringLiteral("(%1)").arg(t("SIGLAPROVINCIA")));
    localita.removeAll(QString());
    QStringList parti{t("RAGIONESOCIALE"), t("INDIRIZZO"), localita.join(QLatin1Char(' '))};
    parti.removeAll(QString());
    return parti.join(QStringLiteral(" - "));
}

int TfrmFastReport::righeOrdineMassime()
{
    try {
        return caricaLayout(QStringLiteral("frOrdine")).masterRowsPerPage();
    } catch (const db::DbError &) {
        return 0;
    }
}

std::optional<report::PreparedReport>
TfrmFastReport::preparaElenco(const dataset::BoundStatement &sorgente, bool orizzontale,
                              const QString &lettera, const QString &titolo,
                              const QStringList &colonne, const QStringList &prezziUnitari)
{
    QVector<ColonneElenco::Spec> specs;
    for (const QString &testo : colonne) {
        ColonneElenco::Spec spec;
        if (!ColonneElenco::analizza(testo, &spec)) {
            services::MessageService::current().error(
                QStringLiteral("Larghezza di colonna non valida nella colonna \"%1\": la stampa "
                               "non viene eseguita.")
                    .arg(testo));
            return std::nullopt;
        }
        specs.append(spec);
    }
    if (lettera != QLatin1String("T") && lettera != QLatin1String("G"))
        return std::nullopt;
    if (!dataset::CommandGuard::attach(m_conn))
        return std::nullopt;
    try {
        report::Layout layout =
            caricaLayout(lettera == QLatin1String("T") ? QStringLiteral("frStampa")
                                                       : QStringLiteral("frStampaGiustificata"));
        layout.landscape = orizzontale;
        if (report::ReportObject *t = layout.object(QStringLiteral("Titolo"))) {
            const QString testata = intestazione(valoriDefault());
            t->lines = {testata.isEmpty() ? titolo : testata + QLatin1Char('\n') + titolo};
            t->literal = true;
        }
        layout.title = titolo.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (lettera == QLatin1String("T"))
            ColonneElenco::applicaTabellare(layout, specs);
        else
            ColonneElenco::applicaGiustificato(layout, specs);
        for (int n = 1; n <= 16; ++n)
            if (report::ReportObject *c = layout.object(QStringLiteral("Colonna%1").arg(n)))
                c->literal = true;
        for (int n = 1; n <= specs.size(); ++n)
            if (prezziUnitari.contains(specs[n - 1].colonna, Qt::CaseInsensitive))
                if (report::ReportObject *d = layout.object(QStringLiteral("Dato%1").arg(n)))
                    d->format = report::NumberFormat::fromName(QStringLiteral("#,##0.00##"));

        QStringList stampate;
        for (const ColonneElenco::Spec &spec : specs)
            stampate.append(spec.colonna);
        // the rows are read as the pages are laid out: the first page is on screen once the
        // rows it shows are read, the others as they are asked for
        auto lettura = std::make_shared<LetturaElenco>(m_conn, sorgente, stampate);
        report::ReportTable righe;
        righe.columns = lettura->colonne();
        report::ReportData dati;
        dati.setTable(QStringLiteral("qryStampa"), righe);
        report::RowFeed feed{[lettura] { return lettura->righe(); },
                             [lettura](report::ReportTable &t) { lettura->leggiAltre(t); }};
        if (auto pronta = report::prepareFromFeed(layout, dati, std::move(feed)))
            return pronta;
        // a layout whose rows grow with what they hold needs them all for its page total
        report::ReportTable &tutte = dati.tables[QStringLiteral("QRYSTAMPA")];
        for (qsizetype lette = -1; lette != tutte.rows.size();) {
            lette = tutte.rows.size();
            lettura->leggiAltre(tutte);
        }
        lettura.reset();
        return report::prepareOnDemand(std::move(layout), std::move(dati));
    } catch (const db::DbError &errore) {
        segnalaErrore(errore);
        return std::nullopt;
    }
}

std::optional<report::PreparedReport> TfrmFastReport::preparaDocumentoOrdine(int anno, int numero)
{
    if (!dataset::CommandGuard::attach(m_conn))
        return std::nullopt;
    try {
        // Each document starts from the designed layout, so it always follows the current options.
        report::Layout layout = caricaLayout(QStringLiteral("frOrdine"));
        const QMap<QString, db::Value> defaults = valoriDefault();

        const QString logo = defaults.value(QStringLiteral("PERCORSOLOGO")).toString();
        if (!logo.isEmpty()) {
            QImage immagine;
            if (immagine.load(logo)) // an unreadable logo is skipped without a word
                if (report::ReportObject *o = layout.object(QStringLiteral("Logo")))
                    o->picture = immagine;
        }
        if (defaults.value(QStringLiteral("STAMPABIANCONERO")).toString() == QLatin1String("S")) {
            QStringList nomi{QStringLiteral("TipoDocumento"), QStringLiteral("Logo"),
                             QStringLiteral("MemoDescr"),     QStringLiteral("MemoImponibile"),
                             QStringLiteral("MemoPercVal"),   QStringLiteral("MemoImporto")};
            for (int n = 0; n <= 100; ++n)
                nomi.append(QStringLiteral("Memo%1").arg(n));
            for (const QString &nome : nomi)
                if (report::ReportObject *o = layout.object(nome))
                    o->fill = Qt::white;
        }

        // more filler rows than a page holds would spill a page of blank rows
        const int righe = qBound(0, int(defaults.value(QStringLiteral("NUMERORIGHE")).toInt()),
                                 layout.masterRowsPerPage());
        report::ReportData dati;
        dati.variables.insert(QStringLiteral("TipoDoc"), QStringLiteral("ORDINE"));
        dati.variables.insert(QStringLiteral("NUMRIGHE"), righe);
        db::Transaction tr(m_conn, db::Transaction::Access::ReadOnly);
        const QMap<QString, db::Value> chiave{{QStringLiteral("ANNO"), anno},
                                              {QStringLiteral("NUMERO"), numero},
                                              {QStringLiteral("NUMRIGHE"), righe}};
        const report::ReportTable testata = leggi(
            m_conn, tr, QStringLiteral("SELECT * FROM STAMPA_FR_ORDINI (:ANNO, :NUMERO)"), chiave);
        if (testata.rows.isEmpty()) {
            services::MessageService::current().error(
                QStringLiteral("L'ordine %1 dell'esercizio %2 non esiste.").arg(numero).arg(anno));
            return std::nullopt;
        }
        dati.setTable(QStringLiteral("Fatture"), testata);
        const int nominativo = testata.column(QStringLiteral("DES_NOMINATIVO"));
        const QString cliente =
            nominativo < 0 ? QString() : testata.rows[0].value(nominativo).toString().trimmed();
        layout.title = QStringLiteral("Ordine %1/%2").arg(anno).arg(numero) +
                       (cliente.isEmpty() ? QString() : QStringLiteral(" – ") + cliente);
        dati.setTable(QStringLiteral("FattureDett"),
                      leggi(m_conn, tr,
                            QStringLiteral(
                                "SELECT * FROM STAMPA_ORDINI_DETTAGLI (:ANNO, :NUMERO, :NUMRIGHE)"),
                            chiave));
        dati.setTable(QStringLiteral("ValoriDefault"),
                      leggi(m_conn, tr, QStringLiteral("SELECT * FROM VALORIDEFAULT"), {}));
        return report::prepare(layout, dati);
    } catch (const db::DbError &errore) {
        segnalaErrore(errore);
        return std::nullopt;
    }
}

void TfrmFastReport::StampaElenco(const dataset::BoundStatement &sorgente, bool orizzontale,
                                  const QString &lettera, const QString &titolo,
                                  const QStringList &colonne, const QStringList &prezziUnitari)
{
    if (const auto prepared =
            preparaElenco(sorgente, orizzontale, lettera, titolo, colonne, prezziUnitari))
        m_mostra(*prepared);
}

void TfrmFastReport::StampaDocumentoOrdine(int anno, int numero)
{
    if (const auto prepared = preparaDocumentoOrdine(anno, numero))
        m_mostra(*prepared);
}
