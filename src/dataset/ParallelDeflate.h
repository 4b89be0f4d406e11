#pragma once

#include <QByteArray>
#include <deque>
#include <functional>
#include <future>

namespace dataset
{

// A raw deflate stream compressed on every processor: the bytes are cut in pieces of about a
// megabyte, each piece is compressed by a thread of its own and ended on a byte boundary by a
// sync flush, so that the pieces joined in their order are one stream; the last one ends it.
// The compressed pieces reach `sink` in order; a few at most are in flight, so memory stays flat.
class ParallelDeflate
{
public:
    using Sink = std::function<bool(const QByteArray &compressed)>;

    ParallelDeflate(int level, Sink sink);
    ~ParallelDeflate(); // waits for the pieces in flight, handing them to no one

    ParallelDeflate(const ParallelDeflate &) = delete;
    ParallelDeflate &operator=(const ParallelDeflate &) = delete;

    bool write(const char *data, qsizetype length);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Ends the stream; false when a piece could not be compressed or the sink refused one.
    bool finish();

    quint32 crc() const { return m_crc; }
    quint64 size() const { return m_size; }

    static constexpr qsizetype PieceSize = 1 << 20;

    // One piece deflated: ended on a byte boundary by a sync flush, or ending the stream when
    // `last`; with the checksum and length of its raw bytes.
    struct Piece {
        QByteArray compressed;
        quint32 crc = 0;
        qsizetype length = 0;
        bool ok = false;
    };
    static Piece compress(QByteArray raw, int level, bool last);

private:
    bool dispatch(bool last);
    bool deliverOldest();

    int m_level;
    Sink m_sink;
    int m_mostInFlight;
    std::deque<std::future<Piece>> m_inFlight;
    QByteArray m_current;
    quint32 m_crc = 0;
    quint64 m_size = 0;
    bool m_failed = false;
};

} // namespace dataset
