#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QVector>
#include <algorithm>

// What the benchmarks measure with: milliseconds, medians and percentiles, resident memory.
namespace Misure
{

inline double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The value below which `p` (0 to 1) of the values lie.
inline double percentile(QVector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[qMin(int(v.size()) - 1, int(v.size() * p))];
}

inline double median(const QVector<double> &v)
{
    return percentile(v, 0.5);
}

// Resident memory of this process.
inline long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

} // namespace Misure
