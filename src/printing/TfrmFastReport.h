#pragma once

#include "Dataset.h"
#include "Layout.h"
#include "PreparedReport.h"

#include <QObject>
#include <functional>
#include <optional>

namespace db
{
class Attachment;
class DbError;
} // namespace db

namespace report
{
class ReportPreview;
}

// The print window: never shown itself, it holds the list and order layouts and the queries that
// feed them, and shows what it prepares in the report preview.
class TfrmFastReport : public QObject
{
    Q_OBJECT
public:
    explicit TfrmFastReport(db::Attachment &connection, QObject *parent = nullptr);

    // A list of whatever the caller's statement gives: layout "T" (tabular) or "G" (justified).
    // The columns in `prezziUnitari` print the decimals they have beyond two ("35,216").
    void StampaElenco(const dataset::BoundStatement &sorgente, bool orizzontale,
                      const QString &lettera, const QString &titolo, const QStringList &colonne,
                      const QStringList &prezziUnitari = {});
    // The order document of one order.
    void StampaDocumentoOrdine(int anno, int numero);

    // The same, prepared and not shown; nothing when the print cannot go ahead.
    std::optional<report::PreparedReport> preparaElenco(const dataset::BoundStatement &sorgente,
                                                        bool orizzontale, const QString &lettera,
                                                        const QString &titolo,
                                                        const QStringList &colonne,
                                                        const QStringList &prezziUnitari = {});
    std::optional<report::PreparedReport> preparaDocumentoOrdine(int anno, int numero);

    // Shows a report prepared elsewhere, as the lists and documents are shown.
    void mostra(const report::PreparedReport &prepared) { m_mostra(prepared); }

    // The preview window of a prepared report, owned by the main window (the parent): closed
    // with it, brought to the front, each one opened a little below the one before.
    report::ReportPreview *apriAnteprima(const report::PreparedReport &prepared);

    // Where prepared reports go to be shown; tests put their own.
    void setMostra(std::function<void(const report::PreparedReport &)> mostra)
    {
        m_mostra = std::move(mostra);
    }

    // A layout from the "layouts" folder beside the executable, or the copy built into the program.
    static report::Layout caricaLayout(const QString &nome);

    static QString intestazione(const QMap<QString, db::Value> &valoriDefault);
    // The most order lines one page of the order document holds (its "Numero Righe" bound).
    static int righeOrdineMassime();

private:
    QMap<QString, db::Value> valoriDefault();
    void segnalaErrore(const db::DbError &errore);

    db::Attachment &m_conn;
    std::function<void(const report::PreparedReport &)> m_mostra;
};
