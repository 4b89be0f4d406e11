#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QVector>
#include <memory>

namespace dataset
{

class ParallelDeflate;

// A zip archive written front to back into a file opened for writing (and left open, for its
// owner to commit or close): small members whole, and members too large to hold streamed in
// pieces, deflated on every processor. Zip64 records are written where a size or a place
// passes what the plain records hold.
class ZipWriter
{
public:
    explicit ZipWriter(QFileDevice &file);
    ~ZipWriter();
    // A member given whole.
    bool add(const QByteArray &name, const QByteArray &data);
    // A member given in pieces: begin, write as often as needed, end.
    bool begin(const QByteArray &name);
    bool write(const char *data, qsizetype length);
    bool end();
    // Writes the directory; the archive is whole only when this succeeds.
    bool close();

private:
    struct Member {
        QByteArray name;
        quint32 crc = 0;
        quint64 compressed = 0;
        quint64 size = 0;
        quint64 offset = 0;
        bool zip64 = false; // its local header carries the zip64 sizes
    };
    bool writeLocalHeader(const Member &member);
    bool put(const QByteArray &bytes);
    bool putStreamed(const QByteArray &compressed);

    QFileDevice &m_file;
    quint16 m_time = 0;
    quint16 m_date = 0;
    QVector<Member> m_members;
    std::unique_ptr<ParallelDeflate> m_stream;
    quint64 m_streamedBytes = 0;
};

} // namespace dataset
