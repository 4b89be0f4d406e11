#include "ZipWriter.h"

#include "ParallelDeflate.h"

#include <QDateTime>
#include <QtEndian>
#include <zlib.h>

namespace dataset
{

namespace
{

constexpr quint32 Full32 = 0xFFFFFFFFu;
constexpr int StreamedLevel = 1; // the large member: speed first, pieces on every processor
constexpr int WholeLevel = 6;

// Little-endian fields appended one after the other.
class Fields
{
public:
    Fields &u16(quint16 v) { return put(qToLittleEndian(v)); }
    Fields &u32(quint32 v) { return put(qToLittleEndian(v)); }
    Fields &u64(quint64 v) { return put(qToLittleEndian(v)); }
    Fields &bytes(const QByteArray &b)
    {
        m_bytes.append(b);
        return *this;
    }
    const QByteArray &data() const { return m_bytes; }

private:
    template <typename T> Fields &put(T v)
    {
        m_bytes.append(reinterpret_cast<const char *>(&v), sizeof v);
        return *this;
    }
    QByteArray m_bytes;
};

quint32 field32(quint64 v)
{
    return v >= Full32 ? Full32 : quint32(v);
}

} // namespace

ZipWriter::ZipWriter(QFileDevice &file) : m_file(file)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    m_time = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    m_date = quint16(((qMax(d.year(), 1980) - 1980) << 9) | (d.month() << 5) | d.day());
}

ZipWriter::~ZipWriter() = default;

bool ZipWriter::put(const QByteArray &bytes)
{
    return m_file.write(bytes) == bytes.size();
}

bool ZipWriter::writeLocalHeader(const Member &member)
{
    Fields extra;
    if (member.zip64)
        extra.u16(0x0001).u16(16).u64(member.size).u64(member.compressed);
    Fields header;
    header.u32(0x04034b50)
        .u16(member.zip64 ? 45 : 20)
        .u16(0) // no flags: the sizes are in the header, put there once known
        .u16(Z_DEFLATED)
        .u16(m_time)
        .u16(m_date)
        .u32(member.crc)
        .u32(member.zip64 ? Full32 : quint32(member.compressed))
        .u32(member.zip64 ? Full32 : quint32(member.size))
        .u16(quint16(member.name.size()))
        .u16(quint16(extra.data().size()))
        .bytes(member.name)
        .bytes(extra.data());
    return put(header.data());
}

bool ZipWriter::add(const QByteArray &name, const QByteArray &data)
{
    Member member;
    member.name = name;
    member.offset = quint64(m_file.pos());
    member.size = quint64(data.size());
    const ParallelDeflate::Piece whole = ParallelDeflate::compress(data, WholeLevel, true);
    if (!whole.ok)
        return false;
    member.crc = whole.crc;
    member.compressed = quint64(whole.compressed.size());
    m_members.append(member);
    return writeLocalHeader(member) && put(whole.compressed);
}

bool ZipWriter::begin(const QByteArray &name)
{
    Member member;
    member.name = name;
    member.offset = quint64(m_file.pos());
    member.zip64 = true; // its size is not known yet
    m_members.append(member);
    m_streamedBytes = 0;
    m_stream = std::make_unique<ParallelDeflate>(
        StreamedLevel, [this](const QByteArray &compressed) { return putStreamed(compressed); });
    return writeLocalHeader(member);
}

bool ZipWriter::putStreamed(const QByteArray &compressed)
{
    m_streamedBytes += quint64(compressed.size());
    return put(compressed);
}

bool ZipWriter::write(const char *data, qsizetype length)
{
    return m_stream && m_stream->write(data, length);
}

bool ZipWriter::end()
{
    if (!m_stream || !m_stream->finish())
        return false;
    Member &member = m_members.last();
    member.crc = m_stream->crc();
    member.size = m_stream->size();
    member.compressed = m_streamedBytes;
    m_stream.reset();
    const qint64 after = m_file.pos();
    return m_file.seek(qint64(member.offset)) && writeLocalHeader(member) && m_file.seek(after);
}

bool ZipWriter::close()
{
    const quint64 directoryStart = quint64(m_file.pos());
    Fields directory;
    for (const Member &m : m_members) {
        Fields extra;
        if (m.size >= Full32)
            extra.u64(m.size);
        if (m.compressed >= Full32)
            extra.u64(m.compressed);
        if (m.offset >= Full32)
            extra.u64(m.offset);
        Fields zip64;
        if (!extra.data().isEmpty())
            zip64.u16(0x0001).u16(quint16(extra.data().size())).bytes(extra.data());
        directory.u32(0x02014b50)
            .u16((3 << 8) | 45) // made on Unix
            .u16(m.zip64 ? 45 : 20)
            .u16(0)
            .u16(Z_DEFLATED)
            .u16(m_time)
            .u16(m_date)
            .u32(m.crc)
            .u32(field32(m.compressed))
            .u32(field32(m.size))
            .u16(quint16(m.name.size()))
            .u16(quint16(zip64.data().size()))
            .u16(0)              // comment
            .u16(0)              // disk
            .u16(0)              // internal attributes
            .u32(0100644u << 16) // a plain file, rw-r--r--
            .u32(field32(m.offset))
            .bytes(m.name)
            .bytes(zip64.data());
    }
    const quint64 directorySize = quint64(directory.data().size());
    const quint64 count = quint64(m_members.size());
    Fields tail;
    if (directoryStart >= Full32 || directorySize >= Full32 || count >= 0xFFFF) {
        const quint64 record = directoryStart + directorySize;
        tail.u32(0x06064b50)
            .u64(44)
            .u16((3 << 8) | 45)
            .u16(45)
            .u32(0)
            .u32(0)
            .u64(count)
            .u64(count)
            .u64(directorySize)
            .u64(directoryStart);
        tail.u32(0x07064b50).u32(0).u64(record).u32(1);
    }
    tail.u32(0x06054b50)
        .u16(0)
        .u16(0)
        .u16(quint16(qMin<quint64>(count, 0xFFFF)))
        .u16(quint16(qMin<quint64>(count, 0xFFFF)))
        .u32(field32(directorySize))
        .u32(field32(directoryStart))
        .u16(0);
    return put(directory.data()) && put(tail.data()) && m_file.flush();
}

} // namespace dataset
