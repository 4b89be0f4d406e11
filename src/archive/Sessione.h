#pragma once

#include <QString>

class QWidget;
class TfrmFastReport;

namespace db
{
class Attachment;
}
namespace dataset
{
class Dataset;
}

// What an archive window needs of the main window: the one connection, the current fiscal year,
// the title panel and the help bar.
class Sessione
{
public:
    virtual ~Sessione() = default;

    virtual db::Attachment &Conn() = 0;
    // Connects when not connected; reports a failure itself. True when connected afterwards.
    virtual bool ApriArchivio() = 0;
    // The fiscal years; the current row is the current fiscal year.
    virtual dataset::Dataset &Anni() = 0;
    virtual void impostaTitolo(const QString &testo) = 0;
    virtual void impostaAiuto(const QString &testo) = 0;
    // The print window, alive for the whole run.
    virtual TfrmFastReport &frmFastReport() = 0;
};
