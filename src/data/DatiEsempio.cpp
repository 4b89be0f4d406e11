#include "DatiEsempio.h"

#include "Attachment.h"
#include "DbError.h"
#include "Generatore.h"
#include "IndiciOrdinamento.h"
#include "Magazzino.h"
#include "Statement.h"
#include "Transaction.h"
#include "VersioneArchivio.h"

#include <QDate>
#include <QStringList>
#include <random>

namespace DatiEsempio
{

namespace
{

struct Comune {
    const char *nome;
    const char *provincia;
    const char *cap;
};

const Comune comuni[] = {
    {"ROMA", "RM", "00100"},
    {"MILANO", "MI", "20100"},
    {"NAPOLI", "NA", "80100"},
    {"TORINO", "TO", "10100"},
    {"PALERMO", "PA", "90100"},
    {"GENOVA", "GE", "16100"},
    {"BOLOGNA", "BO", "40100"},
    {"FIRENZE", "FI", "50100"},
    {"BARI", "BA", "70100"},
    {"CATANIA", "CT", "95100"},
    {"VENEZIA", "VE", "30100"},
    {"VERONA", "VR", "37100"},
    {"MESSINA", "ME", "98100"},
    {"PADOVA", "PD", "35100"},
    {"TRIESTE", "TS", "34100"},
    {"BRESCIA", "BS", "25100"},
    {"PARMA", "PR", "43100"},
    {"TARANTO", "TA", "74100"},
    {"PRATO", "PO", "59100"},
    {"MODENA", "MO", "41100"},
    {"REGGIO CALABRIA", "RC", "89100"},
    {"REGGIO EMILIA", "RE", "42100"},
    {"PERUGIA", "PG", "06100"},
    {"LIVORNO", "LI", "57100"},
    {"RAVENNA", "RA", "48100"},
    {"CAGLIARI", "CA", "09100"},
    {"FOGGIA", "FG", "71100"},
    {"RIMINI", "RN", "47900"},
    {"SALERNO", "SA", "84100"},
    {"FERRARA", "FE", "44100"},
    {"SASSARI", "SS", "07100"},
    {"LATINA", "LT", "04100"},
    {"MONZA", "MB", "20900"},
    {"SIRACUSA", "SR", "96100"},
    {"PESCARA", "PE", "65100"},
    {"BERGAMO", "BG", "24100"},
    {"FORLÌ", "FC", "47121"},
    {"TRENTO", "TN", "38100"},
    {"VICENZA", "VI", "36100"},
    {"TERNI", "TR", "05100"},
    {"BOLZANO", "BZ", "39100"},
    {"NOVARA", "NO", "28100"},
    {"PIACENZA", "PC", "29100"},
    {"ANCONA", "AN", "60100"},
    {"ANDRIA", "BT", "76123"},
    {"AREZZO", "AR", "52100"},
    {"UDINE", "UD", "33100"},
    {"CESENA", "FC", "47521"},
    {"LECCE", "LE", "73100"},
    {"PESARO", "PU", "61121"},
    {"LA SPEZIA", "SP", "19100"},
    {"ALESSANDRIA", "AL", "15121"},
    {"PISA", "PI", "56100"},
    {"CATANZARO", "CZ", "88100"},
    {"LUCCA", "LU", "55100"},
    {"COMO", "CO", "22100"},
    {"FIDENZA", "PR", "43036"},
    {"SALSOMAGGIORE TERME", "PR", "43039"},
    {"CANTÙ", "CO", "22063"},
    {"SANT'ANTIOCO", "SU", "09017"},
};

const char *nomi[] = {"MARIO",  "GIUSEPPE", "ANNA",  "GIOVANNI", "MARIA",  "LUCA",   "FRANCESCA",
                      "PAOLO",  "LAURA",    "MARCO", "ELENA",    "ANDREA", "CHIARA", "STEFANO",
                      "GIULIA", "ROBERTO",  "SARA",  "NICOLÒ",   "ILARIA", "DAVIDE"};
const char *cognomi[] = {"ROSSI",    "RUSSO",   "FERRARI",  "ESPOSITO", "BIANCHI",  "ROMANO",
                         "COLOMBO",  "RICCI",   "MARINO",   "GRECO",    "BRUNO",    "GALLO",
                         "CONTI",    "DE LUCA", "MANCINI",  "COSTA",    "GIORDANO", "RIZZO",
                         "LOMBARDI", "MORETTI", "D'ANGELO", "FABBRÌ",   "SANTORO",  "MARCHETTI"};
const char *vie[] = {"VIA GARIBALDI", "VIA MAZZINI",          "VIA ROMA",      "CORSO ITALIA",
                     "VIA DANTE",     "PIAZZA DELLA LIBERTÀ", "VIA VERDI",     "VIALE EUROPA",
                     "VIA CAVOUR",    "VIA XX SETTEMBRE",     "VIA DEI MILLE", "BORGO SAN VITALE"};
const char *categorie[] = {"ALIMENTARI",   "BEVANDE",     "CASALINGHI",    "FERRAMENTA",
                           "GIARDINAGGIO", "CANCELLERIA", "DETERSIVI",     "ELETTRICO",
                           "IDRAULICA",    "GIOCATTOLI",  "ABBIGLIAMENTO", "CARTOLERIA"};
const char *unita[] = {"PZ", "KG", "LT", "MT", "CF", "SC"};
const char *prodotti[] = {"CACCIAVITE",     "MARTELLO",       "PENTOLA",   "BICCHIERE",
                          "DETERSIVO",      "QUADERNO",       "LAMPADINA", "RUBINETTO",
                          "VASO",           "PALLONE",        "GUANTI",    "OLIO EXTRAVERGINE",
                          "CAFFÈ MACINATO", "ACQUA MINERALE", "FORBICI",   "NASTRO ADESIVO",
                          "TUBO",           "CAVO ELETTRICO", "SPUGNA",    "TAZZA"};
const char *varianti[] = {"PICCOLO",   "GRANDE",   "MEDIO",        "PROFESSIONALE",
                          "ECONOMICO", "INOX",     "ROSSO",        "BLU",
                          "DA 1 KG",   "DA 500 G", "CONFEZIONE 6", "DELUXE"};
const char *societa[] = {"S.R.L.", "S.P.A.", "S.N.C.", "& FIGLI", "S.A.S."};
const double aliquote[] = {22, 22, 22, 22, 10, 10, 4, 5};

template <std::size_t N> const char *scegli(std::mt19937 &rng, const char *(&lista)[N])
{
    return lista[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

int tra(std::mt19937 &rng, int minimo, int massimo)
{
    return std::uniform_int_distribution<int>(minimo, massimo)(rng);
}

QString telefono(std::mt19937 &rng)
{
    return QStringLiteral("0%1 %2").arg(tra(rng, 10, 999)).arg(tra(rng, 100000, 9999999));
}

qint64 contaRighe(db::Attachment &attachment, db::Transaction &transaction, const QString &tabella)
{
    db::Statement s(attachment, transaction, QStringLiteral("SELECT COUNT(*) FROM ") + tabella);
    s.execute();
    s.fetch();
    return s.value(0).toInt();
}

// Counts the rows written and asks every thousand whether to stop.
class Lotto
{
public:
    explicit Lotto(const std::function<bool()> &interrotto) : m_interrotto(interrotto) {}
    void riga()
    {
        if (++m_righe % 1000 == 0 && m_interrotto && m_interrotto())
            throw Interruzione();
    }

private:
    const std::function<bool()> &m_interrotto;
    qint64 m_righe = 0;
};

// `movimenti`: the warehouse's triggers are off, the load writes the movements itself.
Quantita carica(db::Attachment &attachment, int fattore,
                const std::function<void(const QString &)> &dire,
                const std::function<bool()> &interrotto, bool movimenti);

void verificaVuoto(db::Attachment &attachment)
{
    db::Transaction lettura(attachment, db::Transaction::Access::ReadOnly);
    for (const char *tabella : {"CLIENTI", "FORNITORI", "ARTICOLI", "ORDINI", "COMUNI"})
        if (contaRighe(attachment, lettura, QString::fromLatin1(tabella)) > 0)
            throw db::DbError({}, QStringLiteral("L'archivio contiene già dati: i dati di esempio "
                                                 "si caricano solo in un archivio vuoto."));
    lettura.commit();
}

// The ordering indexes of the tables loaded, switched off for the load: written row by row, the
// pages of a hundred indexes spread over the whole archive would be written to disk again and
// again; built at the end, each is written once. Until they are on again, the archive says it
// is to be looked at, should the program stop in between.
class IndiciSospesi
{
public:
    explicit IndiciSospesi(db::Attachment &attachment) : m_attachment(attachment)
    {
        db::Transaction lettura(attachment, db::Transaction::Access::ReadOnly);
        m_versione = VersioneArchivio::leggi(attachment, lettura).versione;
        lettura.commit();
        if (!VersioneArchivio::segna(attachment, 0))
            return;
        m_sospesi = IndiciOrdinamento::sospendi(
            attachment, {QStringLiteral("FORNITORI"), QStringLiteral("CLIENTI"),
                         QStringLiteral("ARTICOLI"), QStringLiteral("ORDINI")});
        // the warehouse likewise: each line would otherwise read and write its article's row
        // and four indexes of the movements at random places
        if (m_sospesi)
            m_magazzino = Magazzino::sospendi(attachment);
        if (!m_sospesi)
            VersioneArchivio::segna(attachment, m_versione);
    }
    // Builds them; the archive is of its version again once all of them are on.
    void ripristina()
    {
        if (!m_sospesi)
            return;
        m_sospesi = false;
        if (m_magazzino)
            Magazzino::riattiva(m_attachment);
        m_magazzino = false;
        IndiciOrdinamento::aggiungiMancanti(m_attachment);
        if (IndiciOrdinamento::tuttiPresenti(m_attachment) && Magazzino::completo(m_attachment))
            VersioneArchivio::segna(m_attachment, m_versione);
    }
    // The movements are to be written by the load itself.
    bool magazzinoSospeso() const { return m_magazzino; }
    // After a load given up: the tables are empty again, the indexes come back at once.
    ~IndiciSospesi()
    {
        try {
            ripristina();
        } catch (const db::DbError &) {
            // the next start switches them on
        }
    }
    bool sospesi() const { return m_sospesi; }

private:
    db::Attachment &m_attachment;
    int m_versione = 0;
    bool m_sospesi = false;
    bool m_magazzino = false;
};

} // namespace

Quantita quantitaPer(int fattore)
{
    Quantita q;
    q.comuni = int(std::size(comuni));
    q.categorie = int(std::size(categorie));
    q.unita = int(std::size(unita));
    q.fornitori = 20 * fattore;
    q.clienti = 200 * fattore;
    q.articoli = 1000 * fattore;
    q.ordini = 1000 * fattore;
    return q;
}

Quantita riempi(db::Attachment &attachment, int fattore,
                const std::function<void(const QString &)> &avanzamento,
                const std::function<bool()> &interrotto)
{
    auto dire = [&](const QString &testo) {
        if (avanzamento)
            avanzamento(testo);
    };
    if (fattore < 1)
        throw db::DbError({},
                          QStringLiteral("Il fattore dei dati di esempio deve essere almeno 1."));
    verificaVuoto(attachment);
    IndiciSospesi indici(attachment);
    const Quantita q = carica(attachment, fattore, dire, interrotto, indici.magazzinoSospeso());
    if (indici.sospesi()) {
        dire(QStringLiteral("Indici di ordinamento"));
        indici.ripristina();
    }
    return q;
}

namespace
{

Quantita carica(db::Attachment &attachment, int fattore,
                const std::function<void(const QString &)> &dire,
                const std::function<bool()> &interrotto, bool movimenti)
{
    Quantita q = quantitaPer(fattore);
    std::mt19937 rng(20261213u + unsigned(fattore));
    db::Transaction tr(attachment);
    db::TransactionGuard guardia(tr);
    Lotto lotto(interrotto);

    attachment.executeImmediate(tr, QStringLiteral("EXECUTE PROCEDURE INIZIALIZZA_DB"));
    Generatore genComuni(attachment, tr, "GEN_COMUNI");
    Generatore genCategorie(attachment, tr, "GEN_CATEGORIE");
    Generatore genUnita(attachment, tr, "GEN_UNITAMISURA");
    Generatore genFornitori(attachment, tr, "GEN_FORNITORI");
    Generatore genClienti(attachment, tr, "GEN_CLIENTI");
    Generatore genArticoli(attachment, tr, "GEN_ARTICOLI");
    Generatore genRighe(attachment, tr, "GEN_ORDINI_DETTAGLI");

    dire(QStringLiteral("Comuni, categorie, unità di misura"));
    QVector<int> codiciComuni;
    {
        db::Statement ins(
            attachment, tr,
            QStringLiteral("INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, CAP) "
                           "VALUES (:CODICE, :DESCRIZIONE, :SIGLAPROVINCIA, :CAP)"));
        genComuni.riserva(q.comuni);
        for (const Comune &c : comuni) {
            const int codice = genComuni.prossimo();
            ins.setParameter(QStringLiteral("CODICE"), codice);
            ins.setParameter(QStringLiteral("DESCRIZIONE"), QString::fromUtf8(c.nome));
            ins.setParameter(QStringLiteral("SIGLAPROVINCIA"), QString::fromUtf8(c.provincia));
            ins.setParameter(QStringLiteral("CAP"), QString::fromUtf8(c.cap));
            ins.execute();
            codiciComuni.append(codice);
        }
    }
    QVector<int> codiciCategorie;
    {
        db::Statement ins(
            attachment, tr,
            QStringLiteral("INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (:C, :D)"));
        genCategorie.riserva(q.categorie);
        for (const char *nome : categorie) {
            const int codice = genCategorie.prossimo();
            ins.setParameter(QStringLiteral("C"), codice);
            ins.setParameter(QStringLiteral("D"), QString::fromUtf8(nome));
            ins.execute();
            codiciCategorie.append(codice);
        }
    }
    QVector<int> codiciUnita;
    {
        db::Statement ins(attachment, tr,
                          QStringLiteral("INSERT INTO UNITAMISURA (CODICE, DESCRIZIONE, VALORE) "
                                         "VALUES (:C, :D, 1)"));
        genUnita.riserva(q.unita);
        for (const char *nome : unita) {
            const int codice = genUnita.prossimo();
            ins.setParameter(QStringLiteral("C"), codice);
            ins.setParameter(QStringLiteral("D"), QString::fromUtf8(nome));
            ins.execute();
            codiciUnita.append(codice);
        }
    }
    {
        db::Statement upd(
            attachment, tr,
            QStringLiteral("UPDATE VALORIDEFAULT SET RAGIONESOCIALE = 'EMPORIO CARNOVELTA S.N.C.', "
                           "INDIRIZZO = 'VIA DELLA REPUBBLICA 27', CAP = '43036', "
                           "COMUNE = 'FIDENZA', SIGLAPROVINCIA = 'PR', "
                           "PIVACODFISC = '01234567890', TELEFONO = '0524 123456', "
                           "C_COMUNE = :COMUNE, C_UNITAMISURA = :UNITA"));
        upd.setParameter(QStringLiteral("COMUNE"), codiciComuni.value(56));
        upd.setParameter(QStringLiteral("UNITA"), codiciUnita.first());
        upd.execute();
    }

    dire(QStringLiteral("Fornitori"));
    struct Fornitore {
        int codice;
        QString ragioneSociale;
    };
    QVector<Fornitore> fornitori;
    {
        db::Statement ins(
            attachment, tr,
            QStringLiteral(
                "INSERT INTO FORNITORI (CODICE, ATTIVO, SIGLA, RAGIONESOCIALE, INDIRIZZO, "
                "C_COMUNE, CAP, "
                "TELEFONO1, FAX, EMAIL, CODFISCPIVA, RIFERIMENTO, SALDO, SALDOARTICOLI) VALUES "
                "(:CODICE, 'S', :SIGLA, :RAGIONESOCIALE, :INDIRIZZO, :C_COMUNE, :CAP, :TELEFONO1, "
                ":FAX, :EMAIL, :CODFISCPIVA, :RIFERIMENTO, 0, 0)"));
        genFornitori.riserva(q.fornitori);
        for (int i = 0; i < q.fornitori; ++i) {
            const int codice = genFornitori.prossimo();
            const int comune = tra(rng, 0, int(codiciComuni.size()) - 1);
            const QString nome = QStringLiteral("%1 %2 %3")
                                     .arg(QString::fromUtf8(scegli(rng, cognomi)),
                                          QString::fromUtf8(scegli(rng, categorie)),
                                          QString::fromUtf8(scegli(rng, societa)));
            ins.setParameter(QStringLiteral("CODICE"), codice);
            ins.setParameter(QStringLiteral("SIGLA"),
                             QStringLiteral("F%1").arg(codice, 4, 10, QLatin1Char('0')));
            ins.setParameter(QStringLiteral("RAGIONESOCIALE"), nome);
            ins.setParameter(QStringLiteral("INDIRIZZO"),
                             QStringLiteral("%1 %2")
                                 .arg(QString::fromUtf8(scegli(rng, vie)))
                                 .arg(tra(rng, 1, 120)));
            ins.setParameter(QStringLiteral("C_COMUNE"), codiciComuni[comune]);
            ins.setParameter(QStringLiteral("CAP"), QString::fromUtf8(comuni[comune].cap));
            ins.setParameter(QStringLiteral("TELEFONO1"), telefono(rng));
            ins.setParameter(QStringLiteral("FAX"), telefono(rng));
            ins.setParameter(QStringLiteral("EMAIL"),
                             QStringLiteral("ORDINI%1@FORNITORE.IT").arg(codice));
            ins.setParameter(
                QStringLiteral("CODFISCPIVA"),
                QStringLiteral("%1").arg(tra(rng, 10000000, 99999999) * 1000LL + codice % 1000, 11,
                                         10, QLatin1Char('0')));
            ins.setParameter(QStringLiteral("RIFERIMENTO"), QString::fromUtf8(scegli(rng, nomi)));
            ins.execute();
            fornitori.append({codice, nome});
            lotto.riga();
        }
    }

    dire(QStringLiteral("Clienti"));
    struct Cliente {
        int codice;
        QString nominativo, indirizzo;
        int comune;
    };
    QVector<Cliente> clienti;
    {
        db::Statement ins(
            attachment, tr,
            QStringLiteral(
                "INSERT INTO CLIENTI (CODICE, ATTIVO, SIGLA, NOMINATIVO, INDIRIZZO, DOCUMENTO, "
                "C_COMUNE, "
                "CAP, TELEFONO1, TELEFONO2, EMAIL, CODFISCPIVA, NOTEBREVI, SALDO, SALDOARTICOLI) "
                "VALUES "
                "(:CODICE, :ATTIVO, :SIGLA, :NOMINATIVO, :INDIRIZZO, :DOCUMENTO, :C_COMUNE, :CAP, "
                ":TELEFONO1, :TELEFONO2, :EMAIL, :CODFISCPIVA, :NOTEBREVI, 0, 0)"));
        genClienti.riserva(q.clienti);
        for (int i = 0; i < q.clienti; ++i) {
            const int codice = genClienti.prossimo();
            const int comune = tra(rng, 0, int(codiciComuni.size()) - 1);
            const QString cognome = QString::fromUtf8(scegli(rng, cognomi));
            const QString nominativo =
                cognome + QLatin1Char(' ') + QString::fromUtf8(scegli(rng, nomi));
            const QString indirizzo = QStringLiteral("%1 %2")
                                          .arg(QString::fromUtf8(scegli(rng, vie)))
                                          .arg(tra(rng, 1, 200));
            ins.setParameter(QStringLiteral("CODICE"), codice);
            ins.setParameter(QStringLiteral("ATTIVO"), tra(rng, 0, 9) == 0 ? "N" : "S");
            ins.setParameter(QStringLiteral("SIGLA"),
                             QStringLiteral("%1%2").arg(cognome.left(3)).arg(codice));
            ins.setParameter(QStringLiteral("NOMINATIVO"), nominativo);
            ins.setParameter(QStringLiteral("INDIRIZZO"), indirizzo);
            ins.setParameter(QStringLiteral("DOCUMENTO"),
                             QStringLiteral("C.I. AX%1").arg(tra(rng, 1000000, 9999999)));
            ins.setParameter(QStringLiteral("C_COMUNE"), codiciComuni[comune]);
            ins.setParameter(QStringLiteral("CAP"), QString::fromUtf8(comuni[comune].cap));
            ins.setParameter(QStringLiteral("TELEFONO1"), telefono(rng));
            ins.setParameter(QStringLiteral("TELEFONO2"), tra(rng, 0, 2) == 0
                                                              ? db::Value(QStringLiteral("3%1").arg(
                                                                    tra(rng, 100000000, 999999999)))
                                                              : db::Value());
            ins.setParameter(QStringLiteral("EMAIL"),
                             QStringLiteral("CLIENTE%1@POSTA.IT").arg(codice));
            ins.setParameter(QStringLiteral("CODFISCPIVA"),
                             QStringLiteral("%1%2")
                                 .arg(cognome.left(3).leftJustified(3, QLatin1Char('X')))
                                 .arg(tra(rng, 10000000, 99999999)));
            ins.setParameter(QStringLiteral("NOTEBREVI"),
                             tra(rng, 0, 4) == 0 ? db::Value(QStringLiteral("CONSEGNA AL MATTINO"))
                                                 : db::Value());
            ins.execute();
            clienti.append({codice, nominativo, indirizzo, comune});
            lotto.riga();
        }
    }

    dire(QStringLiteral("Articoli"));
    const int annoCorrente = QDate::currentDate().year();
    struct Articolo {
        int codice;
        QString sigla, descrizione, codiceBarre, note;
        db::Money prezzo;
        double iva;
        int unita;
        db::Money acquisto = {};
    };
    QVector<Articolo> articoli;
    articoli.reserve(q.articoli);
    {
        db::Statement ins(
            attachment, tr,
            QStringLiteral(
                "INSERT INTO ARTICOLI (CODICE, ATTIVO, SIGLA, DESCRIZIONE, CODICEBARRE, "
                "C_CATEGORIA, "
                "POSIZIONE, PREZZOACQUISTO, RICARICO, PREZZOVENDITA, PERC_IVA, PREZZOPUBBLICO, "
                "PREZZOSCONTATO, DATAULTIMOACQUISTO, QUANTITA, NOTEBREVI, QUANTITAACQ, "
                "QUANTITAVEN, "
                "VALOREACQ, VALOREVEN, VALOREMAGAZZINO, C_FORNITORE, DES_FORNITORE, SCONTO1, "
                "SCONTO2, "
                "SCONTO3, SPESETRASPORTO, SCONTOVENDITA, PREZZOACQUISTONETTO, AGGIORNAMENTOPREZZI, "
                "PREZZOCATALOGO, DATAULTIMAMODIFICA, C_UNITAMISURA, PEZZICONFEZIONE, "
                "PREZZONASCOSTO) "
                "VALUES (:CODICE, 'S', :SIGLA, :DESCRIZIONE, :CODICEBARRE, :C_CATEGORIA, "
                ":POSIZIONE, "
                ":PREZZOACQUISTO, :RICARICO, :PREZZOVENDITA, :PERC_IVA, :PREZZOVENDITA, "
                ":PREZZOVENDITA, :DATAULTIMOACQUISTO, :QUANTITA, :NOTEBREVI, :QUANTITAACQ, 0, "
                ":VALOREACQ, 0, 0, :C_FORNITORE, :DES_FORNITORE, 0, 0, 0, 0, 0, :PREZZOACQUISTO, "
                "'N', "
                ":PREZZOVENDITA, :DATAULTIMAMODIFICA, :C_UNITAMISURA, 1, 0)"));
        const QDate inizioAcquisti(annoCorrente - 2, 1, 1);
        const int giorniAcquisti = int(inizioAcquisti.daysTo(QDate::currentDate()));
        genArticoli.riserva(q.articoli);
        for (int i = 0; i < q.articoli; ++i) {
            const int codice = genArticoli.prossimo();
            const Fornitore &fornitore = fornitori[tra(rng, 0, int(fornitori.size()) - 1)];
            const db::Money acquisto = db::Money::fromUnits(qint64(tra(rng, 20, 20000)) * 500);
            const double ricarico = tra(rng, 20, 80);
            const db::Money vendita =
                db::Money::fromDouble(acquisto.toDouble() * (1 + ricarico / 100));
            const double quantitaAcq = tra(rng, 1, 100);
            const int unitaArticolo =
                codiciUnita[tra(rng, 0, 7) < 6 ? 0 : tra(rng, 1, int(codiciUnita.size()) - 1)];
            Articolo a{codice,
                       QStringLiteral("A%1").arg(codice, 6, 10, QLatin1Char('0')),
                       QStringLiteral("%1 %2").arg(QString::fromUtf8(scegli(rng, prodotti)),
                                                   QString::fromUtf8(scegli(rng, varianti))),
                       QStringLiteral("80%1").arg(qint64(codice) * 7919 % 10000000000LL, 11, 10,
                                                  QLatin1Char('0')),
                       tra(rng, 0, 5) == 0 ? QStringLiteral("ORDINE MINIMO 2") : QString(),
                       vendita,
                       aliquote[tra(rng, 0, int(std::size(aliquote)) - 1)],
                       unitaArticolo};
            a.acquisto = acquisto;
            ins.setParameter(QStringLiteral("CODICE"), codice);
            ins.setParameter(QStringLiteral("SIGLA"), a.sigla);
            ins.setParameter(QStringLiteral("DESCRIZIONE"), a.descrizione);
            ins.setParameter(QStringLiteral("CODICEBARRE"), a.codiceBarre);
            ins.setParameter(QStringLiteral("C_CATEGORIA"),
                             codiciCategorie[tra(rng, 0, int(codiciCategorie.size()) - 1)]);
            ins.setParameter(QStringLiteral("POSIZIONE"),
                             QStringLiteral("SCAFFALE %1").arg(tra(rng, 1, 40)));
            ins.setParameter(QStringLiteral("PREZZOACQUISTO"), acquisto);
            ins.setParameter(QStringLiteral("RICARICO"), ricarico);
            ins.setParameter(QStringLiteral("PREZZOVENDITA"), vendita);
            ins.setParameter(QStringLiteral("PERC_IVA"), a.iva);
            ins.setParameter(QStringLiteral("DATAULTIMOACQUISTO"),
                             inizioAcquisti.addDays(tra(rng, 0, giorniAcquisti)));
            ins.setParameter(QStringLiteral("QUANTITA"), double(tra(rng, 0, 200)));
            ins.setParameter(QStringLiteral("NOTEBREVI"),
                             a.note.isEmpty() ? db::Value() : db::Value(a.note));
            ins.setParameter(QStringLiteral("QUANTITAACQ"), quantitaAcq);
            ins.setParameter(QStringLiteral("VALOREACQ"),
                             db::Money::fromDouble(acquisto.toDouble() * quantitaAcq));
            ins.setParameter(QStringLiteral("C_FORNITORE"), fornitore.codice);
            ins.setParameter(QStringLiteral("DES_FORNITORE"), fornitore.ragioneSociale);
            ins.setParameter(QStringLiteral("DATAULTIMAMODIFICA"),
                             QDateTime(inizioAcquisti.addDays(tra(rng, 0, giorniAcquisti)),
                                       QTime(tra(rng, 8, 19), tra(rng, 0, 59))));
            ins.setParameter(QStringLiteral("C_UNITAMISURA"), unitaArticolo);
            ins.execute();
            articoli.append(a);
            lotto.riga();
        }
    }

    dire(QStringLiteral("Esercizi e ordini"));
    {
        db::Statement anno(
            attachment, tr,
            QStringLiteral(
                "UPDATE OR INSERT INTO ANNI (ANNO, INCREMENTALEORDINI, INCREMENTALEDDT, "
                "INCREMENTALEFATTURE, INCREMENTALEPREVENTIVI) VALUES (:ANNO, :PROSSIMO, 1, 1, 1) "
                "MATCHING (ANNO)"));
        db::Statement ordine(
            attachment, tr,
            QStringLiteral(
                "INSERT INTO ORDINI (ANNO, NUMERO, DATA, SIGLA, C_CLIENTE, NOTEBREVI, "
                "DES_NOMINATIVO, "
                "DES_INDIRIZZO, DES_CAP, DES_COMUNE, DES_SIGLAPROVINCIA, DATATRASPORTO, ORA, "
                "TIPOTRASPORTO, IMPONIBILE, IMPOSTA, SPESE, SCONTI, SPESEIVATE, SCONTIIVATI, "
                "TOTALE) "
                "VALUES (:ANNO, :NUMERO, :DATA, :SIGLA, :C_CLIENTE, :NOTEBREVI, :DES_NOMINATIVO, "
                ":DES_INDIRIZZO, :DES_CAP, :DES_COMUNE, :DES_SIGLAPROVINCIA, :DATA, :ORA, 'M', "
                "0, 0, 0, 0, 0, 0, 0)"));
        db::Statement riga(
            attachment, tr,
            QStringLiteral(
                "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, SIGLA, C_ARTICOLO, "
                "DES_ARTICOLO, "
                "C_UNITAMISURA, QUANTITA, CALOPESO, QUANTITARIMASTA, PREZZOVENDITA, PERC_SCONTO, "
                "SCONTO, PREZZONETTO, ALIQUOTAIVA, IMPONIBILE, IMPOSTA, TOTALE, CODICEBARRE, "
                "NOTERIGHE) "
                "VALUES (:ANNO, :NUMERO, :CODICE, :SIGLA, :C_ARTICOLO, :DES_ARTICOLO, "
                ":C_UNITAMISURA, "
                ":QUANTITA, 0, 1, :PREZZOVENDITA, 0, 0, 0, :ALIQUOTAIVA, :IMPONIBILE, :IMPOSTA, "
                ":TOTALE, :CODICEBARRE, :NOTERIGHE)"));

        const int anni = 3;
        const QDate oggi = QDate::currentDate();
        for (int a = 0; a < anni; ++a) {
            const int esercizio = annoCorrente - (anni - 1) + a;
            const QDate inizio(esercizio, 1, 1);
            const QDate fine = esercizio == annoCorrente ? oggi : QDate(esercizio, 12, 31);
            const int quanti = q.ordini / anni + (a < q.ordini % anni ? 1 : 0);
            const int giorni = int(inizio.daysTo(fine));
            anno.setParameter(QStringLiteral("ANNO"), esercizio);
            anno.setParameter(QStringLiteral("PROSSIMO"), quanti + 1);
            anno.execute();
            for (int n = 1; n <= quanti; ++n) {
                const Cliente &c = clienti[tra(rng, 0, int(clienti.size()) - 1)];
                const QDate data = inizio.addDays(qint64(giorni) * (n - 1) / qMax(1, quanti));
                ordine.setParameter(QStringLiteral("ANNO"), esercizio);
                ordine.setParameter(QStringLiteral("NUMERO"), n);
                ordine.setParameter(QStringLiteral("DATA"), data);
                ordine.setParameter(QStringLiteral("SIGLA"), QStringLiteral("ORD%1").arg(n));
                ordine.setParameter(QStringLiteral("C_CLIENTE"), c.codice);
                ordine.setParameter(QStringLiteral("NOTEBREVI"),
                                    tra(rng, 0, 6) == 0 ? db::Value(QStringLiteral("URGENTE"))
                                                        : db::Value());
                ordine.setParameter(QStringLiteral("DES_NOMINATIVO"), c.nominativo);
                ordine.setParameter(QStringLiteral("DES_INDIRIZZO"), c.indirizzo);
                ordine.setParameter(QStringLiteral("DES_CAP"),
                                    QString::fromUtf8(comuni[c.comune].cap));
                ordine.setParameter(QStringLiteral("DES_COMUNE"),
                                    QString::fromUtf8(comuni[c.comune].nome));
                ordine.setParameter(QStringLiteral("DES_SIGLAPROVINCIA"),
                                    QString::fromUtf8(comuni[c.comune].provincia));
                ordine.setParameter(QStringLiteral("ORA"),
                                    QStringLiteral("%1:%2")
                                        .arg(tra(rng, 8, 19), 2, 10, QLatin1Char('0'))
                                        .arg(tra(rng, 0, 59), 2, 10, QLatin1Char('0')));
                ordine.execute();
                lotto.riga();

                const int righe = tra(rng, 1, 19);
                genRighe.riserva(righe);
                for (int r = 0; r < righe; ++r) {
                    const Articolo &art = articoli[tra(rng, 0, int(articoli.size()) - 1)];
                    const double quantita = tra(rng, 1, 12);
                    const db::Money imponibile =
                        db::Money::fromDouble(quantita * art.prezzo.toDouble());
                    const db::Money imposta =
                        db::Money::fromDouble(imponibile.toDouble() * art.iva / 100);
                    riga.setParameter(QStringLiteral("ANNO"), esercizio);
                    riga.setParameter(QStringLiteral("NUMERO"), n);
                    riga.setParameter(QStringLiteral("CODICE"), genRighe.prossimo());
                    riga.setParameter(QStringLiteral("SIGLA"), art.sigla);
                    riga.setParameter(QStringLiteral("C_ARTICOLO"), art.codice);
                    riga.setParameter(QStringLiteral("DES_ARTICOLO"), art.descrizione);
                    riga.setParameter(QStringLiteral("C_UNITAMISURA"), art.unita);
                    riga.setParameter(QStringLiteral("QUANTITA"), quantita);
                    riga.setParameter(QStringLiteral("PREZZOVENDITA"), art.prezzo);
                    riga.setParameter(QStringLiteral("ALIQUOTAIVA"), art.iva);
                    riga.setParameter(QStringLiteral("IMPONIBILE"), imponibile);
                    riga.setParameter(QStringLiteral("IMPOSTA"), imposta);
                    riga.setParameter(QStringLiteral("TOTALE"), imponibile + imposta);
                    riga.setParameter(QStringLiteral("CODICEBARRE"), art.codiceBarre);
                    riga.setParameter(QStringLiteral("NOTERIGHE"),
                                      art.note.isEmpty() ? db::Value() : db::Value(art.note));
                    riga.execute();
                    ++q.righe;
                    lotto.riga();
                }
            }
            dire(QStringLiteral("Esercizio %1: %2 ordini").arg(esercizio).arg(quanti));
        }
    }

    dire(QStringLiteral("Carichi merce"));
    {
        db::Statement carico(attachment, tr,
                             QStringLiteral("INSERT INTO CARICHI (CODICE, DATA, C_FORNITORE, "
                                            "RIFERIMENTO) VALUES (:CODICE, :DATA, :FORNITORE, "
                                            ":RIFERIMENTO)"));
        db::Statement riga(attachment, tr,
                           QStringLiteral("INSERT INTO CARICHI_DETTAGLI (CODICE, C_CARICO, "
                                          "C_ARTICOLO, QUANTITA, PREZZOACQUISTO) VALUES (:CODICE, "
                                          ":CARICO, :ARTICOLO, :QUANTITA, :PREZZO)"));
        Generatore genCarichi(attachment, tr, "GEN_CARICHI");
        Generatore genRigheCarichi(attachment, tr, "GEN_CARICHI_DETTAGLI");
        // about a quarter as many lines as the orders have, of larger quantities: the goods
        // sold come in again, spread over the same years
        const int anni = 3;
        const int perAnno = qMax(12, q.righe / 4 / 8 / anni);
        const QDate oggi = QDate::currentDate();
        genCarichi.riserva(perAnno * anni);
        for (int a = 0; a < anni; ++a) {
            const int esercizio = annoCorrente - (anni - 1) + a;
            const QDate inizio(esercizio, 1, 1);
            const QDate fine = esercizio == annoCorrente ? oggi : QDate(esercizio, 12, 31);
            const int giorni = int(inizio.daysTo(fine));
            for (int n = 0; n < perAnno; ++n) {
                const int codice = genCarichi.prossimo();
                const Fornitore &f = fornitori[tra(rng, 0, int(fornitori.size()) - 1)];
                carico.setParameter(QStringLiteral("CODICE"), codice);
                carico.setParameter(QStringLiteral("DATA"),
                                    inizio.addDays(qint64(giorni) * n / perAnno));
                carico.setParameter(QStringLiteral("FORNITORE"), f.codice);
                carico.setParameter(QStringLiteral("RIFERIMENTO"),
                                    QStringLiteral("DDT %1/%2").arg(n + 1).arg(esercizio));
                carico.execute();
                ++q.carichi;
                lotto.riga();
                const int righe = tra(rng, 4, 12);
                genRigheCarichi.riserva(righe);
                for (int r = 0; r < righe; ++r) {
                    const Articolo &art = articoli[tra(rng, 0, int(articoli.size()) - 1)];
                    riga.setParameter(QStringLiteral("CODICE"), genRigheCarichi.prossimo());
                    riga.setParameter(QStringLiteral("CARICO"), codice);
                    riga.setParameter(QStringLiteral("ARTICOLO"), art.codice);
                    riga.setParameter(QStringLiteral("QUANTITA"), double(tra(rng, 10, 40)));
                    riga.setParameter(QStringLiteral("PREZZO"), art.acquisto);
                    riga.execute();
                    ++q.righeCarichi;
                    lotto.riga();
                }
            }
        }
        // a minimum for one article in seven: the busiest of them run short
        attachment.executeImmediate(
            tr, QStringLiteral("UPDATE ARTICOLI SET SCORTAMINIMA = 40 WHERE MOD(CODICE, 7) = 0"));
    }
    if (movimenti) {
        dire(QStringLiteral("Movimenti di magazzino"));
        if (interrotto && interrotto()) // the last moment to stop before the long statements
            throw Interruzione();
        Magazzino::scriviMovimenti(attachment, tr);
    }
    guardia.commit();
    return q;
}

} // namespace

} // namespace DatiEsempio
