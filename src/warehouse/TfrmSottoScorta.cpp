#include "TfrmSottoScorta.h"

#include "Attachment.h"
#include "DbGrid.h"
#include "Statement.h"

#include <QLabel>
#include <QVBoxLayout>

const QString TfrmSottoScorta::Condizione =
    QStringLiteral("IIF(ATTIVO = 'S' AND SCORTAMINIMA > 0 AND COALESCE(QUANTITA, 0) < "
                   "SCORTAMINIMA, 1, 0) = 1");

namespace
{

TfrmArchivioElenco::Descrizione descrizione()
{
    TfrmArchivioElenco::Descrizione d;
    d.caption = QStringLiteral("Articoli Sotto Scorta");
    d.tabella = QStringLiteral("ARTICOLI");
    d.sql = QStringLiteral("SELECT ARTICOLI.CODICE, ARTICOLI.ATTIVO, ARTICOLI.SIGLA, "
                           "ARTICOLI.DESCRIZIONE, ARTICOLI.C_FORNITORE, ARTICOLI.DES_FORNITORE, "
                           "ARTICOLI.QUANTITA, ARTICOLI.SCORTAMINIMA, ARTICOLI.PREZZOACQUISTO, "
                           "ARTICOLI.DATAULTIMOACQUISTO,\n(ARTICOLI.SCORTAMINIMA - "
                           "COALESCE(ARTICOLI.QUANTITA, 0)) DAORDINARE\nFROM ARTICOLI\nWHERE ") +
            TfrmSottoScorta::Condizione;
    d.dimensioneMinima = QSize(640, 430);
    d.ordinamenti = TfrmArchivioElenco::ordinamenti(
        QStringLiteral("ARTICOLI"),
        {"CODICE", "DES_FORNITORE", "SIGLA", "DESCRIZIONE", "QUANTITA", "SCORTAMINIMA"});
    d.ordinamentoIniziale = 2;
    d.etichette = {{QStringLiteral("SIGLA"), QStringLiteral("Sigla")},
                   {QStringLiteral("DESCRIZIONE"), QStringLiteral("Descrizione")},
                   {QStringLiteral("DES_FORNITORE"), QStringLiteral("Fornitore")},
                   {QStringLiteral("QUANTITA"), QStringLiteral("Giacenza")},
                   {QStringLiteral("SCORTAMINIMA"), QStringLiteral("Scorta minima")},
                   {QStringLiteral("DAORDINARE"), QStringLiteral("Da ordinare")},
                   {QStringLiteral("PREZZOACQUISTO"), QStringLiteral("Prezzo acquisto")},
                   {QStringLiteral("DATAULTIMOACQUISTO"), QStringLiteral("Ultimo acquisto")}};
    d.etichetteGriglia = d.etichette;
    d.etichetteGriglia.insert(QStringLiteral("SCORTAMINIMA"), QStringLiteral("Scorta min."));
    d.etichetteGriglia.insert(QStringLiteral("PREZZOACQUISTO"), QStringLiteral("P. acquisto"));
    d.colonneGriglia = {{QStringLiteral("DES_FORNITORE"), 180}, {QStringLiteral("SIGLA"), 80},
                        {QStringLiteral("DESCRIZIONE"), 240},   {QStringLiteral("QUANTITA"), 70},
                        {QStringLiteral("SCORTAMINIMA"), 70},   {QStringLiteral("DAORDINARE"), 70},
                        {QStringLiteral("PREZZOACQUISTO"), 90}};
    d.colonnaEstesa = QStringLiteral("DESCRIZIONE");
    d.fileGriglia = QStringLiteral("SottoScorta.grd");
    d.titoloStampa = QStringLiteral("Articoli Sotto Scorta");
    d.colonneTabellare = {QStringLiteral("Fornitore|DES_FORNITORE|L|180"),
                          QStringLiteral("Sigla|SIGLA|L|80"),
                          QStringLiteral("Descrizione|DESCRIZIONE|L|240"),
                          QStringLiteral("Giacenza|QUANTITA|R|60"),
                          QStringLiteral("Scorta|SCORTAMINIMA|R|60"),
                          QStringLiteral("Da ordinare|DAORDINARE|R|60")};
    d.colonneDettagli = d.colonneTabellare;
    d.colonneDettagli.append(QStringLiteral("P.Acquisto|PREZZOACQUISTO|R|70|M"));
    return d;
}

} // namespace

TfrmSottoScorta::TfrmSottoScorta(Sessione &sessione, QWidget *parent)
    : TfrmArchivioElenco(sessione, descrizione(), parent)
{
    setObjectName(QStringLiteral("frmSottoScorta"));
    Principale->setReadOnly(true);
    Principale->setUnitPriceColumns({QStringLiteral("PREZZOACQUISTO")});
    auto *pagina = new QWidget(PageControl1);
    auto *colonna = new QVBoxLayout(pagina);
    auto *spiega = new QLabel(
        QStringLiteral("Gli articoli attivi la cui giacenza è sotto la scorta minima. La "
                       "giacenza cambia con i carichi, gli ordini e le rettifiche; la scorta "
                       "minima si scrive nell'archivio articoli."),
        pagina);
    spiega->setWordWrap(true);
    colonna->addWidget(spiega);
    colonna->addStretch();
    completa(pagina, {});
}

qint64 TfrmSottoScorta::quanti(db::Attachment &conn)
{
    return db::readValue(conn, QStringLiteral("SELECT COUNT(*) FROM ARTICOLI WHERE ") + Condizione)
        .toInt();
}
