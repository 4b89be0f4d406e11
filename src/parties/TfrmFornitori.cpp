#include "TfrmFornitori.h"

namespace
{

TfrmAnagrafica::Descrizione descrizione()
{
    TfrmAnagrafica::Descrizione d;
    d.caption = QStringLiteral("Archivio Fornitori");
    d.tabella = QStringLiteral("FORNITORI");
    d.generatore = QStringLiteral("GEN_FORNITORI");
    d.colonnaNome = QStringLiteral("RAGIONESOCIALE");
    d.captionNome = QStringLiteral("Rag. Soc.");
    d.documento = {QStringLiteral("Riferimento"), QStringLiteral("RIFERIMENTO"), 333};
    d.maiuscole = {QStringLiteral("SIGLA"),     QStringLiteral("INDIRIZZO"),
                   QStringLiteral("TELEFONO1"), QStringLiteral("TELEFONO2"),
                   QStringLiteral("TELEFONO3"), QStringLiteral("FAX"),
                   QStringLiteral("EMAIL"),     QStringLiteral("CODFISCPIVA"),
                   QStringLiteral("NOTEBREVI"), QStringLiteral("RAGIONESOCIALE")};
    d.vuotiNulli = {QStringLiteral("ATTIVO")};
    d.predefiniti = {{QStringLiteral("SALDO"), db::Value(db::Money())},
                     {QStringLiteral("ATTIVO"), db::Value("S")},
                     {QStringLiteral("SALDOARTICOLI"), db::Value(db::Money())}};
    d.ordinamenti = TfrmAnagrafica::ordinamenti(
        QStringLiteral("FORNITORI"),
        {"CODICE", "ATTIVO", "SIGLA", "RAGIONESOCIALE", "INDIRIZZO", "C_COMUNE", "CAP", "TELEFONO1",
         "TELEFONO2", "TELEFONO3", "FAX", "EMAIL", "CODFISCPIVA", "NOTEBREVI", "RIFERIMENTO",
         "SALDOARTICOLI"});
    d.etichette = {{QStringLiteral("SIGLA"), QStringLiteral("Sigla")},
                   {QStringLiteral("INDIRIZZO"), QStringLiteral("Indirizzo")},
                   {QStringLiteral("C_COMUNE"), QStringLiteral("Comune")},
                   {QStringLiteral("TELEFONO1"), QStringLiteral("Tel1")},
                   {QStringLiteral("ATTIVO"), QStringLiteral("Attivo")},
                   {QStringLiteral("RAGIONESOCIALE"), QStringLiteral("Ragione Sociale")}};
    d.etichetteGriglia = d.etichette;
    d.etichetteGriglia.insert(QStringLiteral("NOTEBREVI"), QStringLiteral("Note"));
    d.colonneGriglia = {{QStringLiteral("RAGIONESOCIALE"), 200},
                        {QStringLiteral("INDIRIZZO"), 140},
                        {QStringLiteral("TELEFONO1"), 98},
                        {QStringLiteral("NOTEBREVI"), 32}};
    d.fileGriglia = QStringLiteral("Fornitori.grd");
    d.titoloStampa = QStringLiteral("Anagrafica Fornitori");
    d.colonneTabellare = {QStringLiteral("Rag.Sociale|RAGIONESOCIALE|L|160"),
                          QStringLiteral("Indirizzo|INDIRIZZO|L|200"),
                          QStringLiteral("Comune|Comune|L|100"),
                          QStringLiteral("Telefono|TELEFONO1|L|100")};
    d.colonneDettagli = {QStringLiteral("Sigla|SIGLA|L|150"),
                         QStringLiteral("Rag.Sociale|RAGIONESOCIALE|L|550"),
                         QStringLiteral("Indirizzo|INDIRIZZO|L|400"),
                         QStringLiteral("Comune|Comune|L|300"),
                         QStringLiteral("Telefono|TELEFONO1|L|200"),
                         QStringLiteral("Note|NOTEBREVI|L|500")};
    d.sottoSelezioniStampa = QStringLiteral(", (SELECT COMUNI.DESCRIZIONE FROM COMUNI  WHERE "
                                            "COMUNI.CODICE = FORNITORI.C_COMUNE) AS COMUNE");
    return d;
}

} // namespace

TfrmFornitori::TfrmFornitori(Sessione &sessione, QWidget *parent)
    : TfrmAnagrafica(sessione, descrizione(), parent)
{
    setObjectName(QStringLiteral("frmFornitori"));
}
