/*
 * Describes the customers archive as data and hands it to the shared window, which does the work:
 * table, columns, labels, defaults, grid and print layouts are all settled in one function. The
 * class itself adds just its object name.
 */
#include "TfrmClienti.h"

namespace
{

// A free function, since its result is needed as an argument of the base constructor, before any
// member of the window can be used.
TfrmAnagrafica::Descrizione descrizione()
{
    TfrmAnagrafica::Descrizione d;
    d.caption = QStringLiteral("Archivio Clienti");
    d.tabella = QStringLiteral("CLIENTI");
    d.generatore = QStringLiteral("GEN_CLIENTI");
    d.colonnaNome = QStringLiteral("NOMINATIVO");
    d.captionNome = QStringLiteral("Nominativo");
    // The width serves as both minimum and maximum of the field, which is therefore fixed at 437.
    d.documento = {QStringLiteral("Documento"), QStringLiteral("DOCUMENTO"), 437};
    d.maiuscole = {QStringLiteral("SIGLA"),       QStringLiteral("NOMINATIVO"),
                   QStringLiteral("INDIRIZZO"),   QStringLiteral("TELEFONO1"),
                   QStringLiteral("TELEFONO2"),   QStringLiteral("TELEFONO3"),
                   QStringLiteral("FAX"),         QStringLiteral("EMAIL"),
                   QStringLiteral("CODFISCPIVA"), QStringLiteral("NOTEBREVI")};
    d.vuotiNulli = {QStringLiteral("ATTIVO"), QStringLiteral("SIGLA"), QStringLiteral("NOMINATIVO"),
                    QStringLiteral("TELEFONO1")};
    // TESSERATO, ABBONATO, SALDOABBONAMENTO and AFFIDABILITA are not columns of this archive
    d.predefiniti = {{QStringLiteral("SALDO"), db::Value(db::Money())},
                     {QStringLiteral("ATTIVO"), db::Value("S")},
                     {QStringLiteral("SALDOARTICOLI"), db::Value(db::Money())}};
    // The municipality takes part through C_COMUNE, the stored code, not through its name.
    d.ordinamenti = TfrmAnagrafica::ordinamenti(QStringLiteral("CLIENTI"), {"CODICE", "ATTIVO", "SIGLA", "NOMINATIVO",
                                                 "INDIRIZZO", "DOCUMENTO", "C_COMUNE", "CAP",
                                                 "TELEFONO1", "TELEFONO2", "TELEFONO3", "FAX",
                                                 "EMAIL", "CODFISCPIVA", "NOTEBREVI", "SALDO"});
    d.etichette = {{QStringLiteral("SIGLA"), QStringLiteral("Sigla")},
                   {QStringLiteral("NOMINATIVO"), QStringLiteral("Nominativo")},
                   {QStringLiteral("INDIRIZZO"), QStringLiteral("Indirizzo")},
                   {QStringLiteral("C_COMUNE"), QStringLiteral("Comune")},
                   {QStringLiteral("TELEFONO1"), QStringLiteral("Tel1")},
                   {QStringLiteral("ATTIVO"), QStringLiteral("Attivo")}};
    // The grid starts from a copy of the labels, so "Note" for NOTEBREVI exists in the grid's set
    // alone. A label meant for both must be added before this line.
    d.etichetteGriglia = d.etichette;
    d.etichetteGriglia.insert(QStringLiteral("NOTEBREVI"), QStringLiteral("Note"));
    d.colonneGriglia = {{QStringLiteral("NOMINATIVO"), 236},
                        {QStringLiteral("INDIRIZZO"), 300},
                        {QStringLiteral("TELEFONO1"), 98},
                        {QStringLiteral("NOTEBREVI"), 50}};
    d.fileGriglia = QStringLiteral("Clienti.grd");
    d.titoloStampa = QStringLiteral("Anagrafica Clienti");
    // Each entry holds a title, a column, a letter and a number, parted by bars. Comune is no
    // column of CLIENTI: it comes from the sub-selects below.
    d.colonneTabellare = {
        QStringLiteral("Nominativo|NOMINATIVO|L|160"), QStringLiteral("Indirizzo|INDIRIZZO|L|200"),
        QStringLiteral("Comune|Comune|L|100"), QStringLiteral("Telefono|TELEFONO1|L|100")};
    // Taken in pairs, the numbers add up to 700: 150 + 550, 400 + 300, 200 + 500. Changing one
    // alters the total of its pair.
    d.colonneDettagli = {
        QStringLiteral("Sigla|SIGLA|L|150"),         QStringLiteral("Nominativo|NOMINATIVO|L|550"),
        QStringLiteral("Indirizzo|INDIRIZZO|L|400"), QStringLiteral("Comune|Comune|L|300"),
        QStringLiteral("Telefono|TELEFONO1|L|200"),  QStringLiteral("Note|NOTEBREVI|L|500")};
    // The leading comma lets the text follow an existing column list. A customer without a
    // municipality still yields a row, with nulls here, where an inner join would drop it. Each
    // sub-select must find at most one row, so CODICE has to be unique in COMUNI.
    d.sottoSelezioniStampa = QStringLiteral(", (SELECT COMUNI.DESCRIZIONE FROM COMUNI  WHERE "
                                            "COMUNI.CODICE = CLIENTI.C_COMUNE) AS COMUNE, "
                                            "(SELECT COMUNI.SIGLAPROVINCIA FROM COMUNI  WHERE "
                                            "COMUNI.CODICE = CLIENTI.C_COMUNE) AS SIGLAPROV");
    // Makes the base connect ComuniAfterScroll, so a municipality chosen in an existing row
    // replaces its CAP as well.
    d.capDaComuneInModifica = true;
    d.copiaIndirizzo = true;
    return d;
}

} // namespace

// The name is set once the base constructor has finished, so code running inside that constructor
// does not see it yet.
TfrmClienti::TfrmClienti(Sessione &sessione, QWidget *parent)
    : TfrmAnagrafica(sessione, descrizione(), parent)
{
    setObjectName(QStringLiteral("frmClienti"));
}
