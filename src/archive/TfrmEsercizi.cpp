/*
 * Sets up the window for the financial years in the ANNI table, keyed by the year itself. The
 * constructor adds starting values for counters and a stronger delete prompt to the base's
 * dataset, and each post then refreshes the year list held by the session.
 */
#include "TfrmEsercizi.h"

#include "Sessione.h"

const QString TfrmEsercizi::PromptCancellazione =
    QStringLiteral("Sei sicuro di voler cancellare la registrazione corrente?\n"
                   "VERRANNO CANCELLATE ANCHE TUTTE LE MOVIMENTAZIONI\n"
                   "RELATIVE ALL'ANNO DA ELIMINARE !!!!!!!!!!!!!!!!!!!!!!");

namespace
{
TfrmTabellaCodici::Descrizione descrizione()
{
    TfrmTabellaCodici::Descrizione d;
    d.caption = QStringLiteral("Esercizi");
    d.tabella = QStringLiteral("ANNI");
    // The key is the year shown as a field on the form. No generator is named, unlike a table
    // whose codes are drawn from one.
    d.chiave = QStringLiteral("ANNO");
    d.ordinamenti = {
        QStringLiteral("ANNO=ANNO;ANNO DESC"),
        QStringLiteral("INCREMENTALEORDINI=INCREMENTALEORDINI;INCREMENTALEORDINI DESC"),
        QStringLiteral("NOTEBREVI=NOTEBREVI;NOTEBREVI DESC")};
    d.ordinamentoIniziale = 1;
    d.titoliGriglia = {
        {QStringLiteral("ANNO"), QStringLiteral("Anno")},
        {QStringLiteral("INCREMENTALEORDINI"), QStringLiteral("Progressivo Ordini")}};
    d.colonnaGriglia = QStringLiteral("ANNO");
    d.righeCampi = {
        {{QStringLiteral("Anno"), QStringLiteral("ANNO"), 81},
         {QStringLiteral("Progressivo Ordini"), QStringLiteral("INCREMENTALEORDINI"), 113}},
        {{QStringLiteral("Note"), QStringLiteral("NOTE"), 377, true, 60}}};
    d.dimensioneMinima = QSize(400, 400);
    return d;
}
} // namespace

TfrmEsercizi::TfrmEsercizi(Sessione &sessione, QWidget *parent)
    : TfrmTabellaCodici(sessione, descrizione(), parent)
{
    setObjectName(QStringLiteral("frmEsercizi"));
    // These three counters have no field among the rows described above, so a new year gets their
    // starting value of 1 from here. The order counter does have a field and is given no default.
    IB_Query1->setDefaultValue(QStringLiteral("INCREMENTALEDDT"), 1);
    IB_Query1->setDefaultValue(QStringLiteral("INCREMENTALEFATTURE"), 1);
    IB_Query1->setDefaultValue(QStringLiteral("INCREMENTALEPREVENTIVI"), 1);
    IB_Query1->setDeletePrompt(PromptCancellazione);
    connect(IB_Query1, &dataset::Dataset::afterPost, this, &TfrmEsercizi::IB_Query1AfterPost);
}

void TfrmEsercizi::IB_Query1AfterPost()
{
    // the main window's year list shows the new year at once; the current year stays current
    m_sessione.Anni().refresh();
}
