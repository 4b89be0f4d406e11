#include "ParallelDeflate.h"

#include <QtGlobal>
#include <thread>
#include <zlib.h>

namespace dataset
{

ParallelDeflate::ParallelDeflate(int level, Sink sink)
    : m_level(level), m_sink(std::move(sink)),
      m_mostInFlight(qBound(2, int(std::thread::hardware_concurrency()), 8))
{
    m_current.reserve(PieceSize);
}

ParallelDeflate::~ParallelDeflate()
{
    for (std::future<Piece> &f : m_inFlight)
        f.wait();
}

ParallelDeflate::Piece ParallelDeflate::compress(QByteArray raw, int level, bool last)
{
    Piece piece;
    piece.length = raw.size();
    piece.crc =
        quint32(crc32(0, reinterpret_cast<const Bytef *>(raw.constData()), uInt(raw.size())));
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return piece;
    // room for the stream, the flush's empty block and the last block's end
    piece.compressed.resize(qsizetype(deflateBound(&z, uLong(raw.size()))) + 64);
    z.next_in = reinterpret_cast<Bytef *>(raw.data());
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef *>(piece.compressed.data());
    z.avail_out = uInt(piece.compressed.size());
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    // with room enough the flush is complete in one call: all input taken, output left over
    piece.ok = (last ? rc == Z_STREAM_END : rc == Z_OK) && z.avail_in == 0 && z.avail_out > 0;
    piece.compressed.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return piece;
}

bool ParallelDeflate::write(const char *data, qsizetype length)
{
    while (length > 0 && !m_failed) {
        const qsizetype taken = qMin(length, PieceSize - m_current.size());
        m_current.append(data, taken);
        data += taken;
        length -= taken;
        if (m_current.size() == PieceSize && !dispatch(false))
            return false;
    }
    return !m_failed;
}

bool ParallelDeflate::dispatch(bool last)
{
    if (int(m_inFlight.size()) >= m_mostInFlight && !deliverOldest())
        return false;
    QByteArray raw;
    raw.swap(m_current);
    m_current.reserve(PieceSize);
    m_inFlight.push_back(
        std::async(std::launch::async, &ParallelDeflate::compress, std::move(raw), m_level, last));
    return true;
}

bool ParallelDeflate::deliverOldest()
{
    const Piece piece = m_inFlight.front().get();
    m_inFlight.pop_front();
    if (!piece.ok || !m_sink(piece.compressed)) {
        m_failed = true;
        return false;
    }
    m_crc = quint32(crc32_combine(m_crc, piece.crc, z_off_t(piece.length)));
    m_size += quint64(piece.length);
    return true;
}

bool ParallelDeflate::finish()
{
    if (m_failed || !dispatch(true))
        return false;
    while (!m_inFlight.empty())
        if (!deliverOldest())
            return false;
    return true;
}

} // namespace dataset
