#pragma once

// Small helpers shared by the benchmarks: named size options, the process's resident memory,
// processor time, and the result lines that scripts/bench.sh --scale gathers into its tables.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>

namespace bench {

// Options "--name value" (or "--name=value"); anything else is a positional argument.
class TArgs
{
public:
    TArgs(int argc, char **argv)
    {
        for (int i = 1; i < argc; ++i) {
            const QString a = QString::fromLocal8Bit(argv[i]);
            if (!a.startsWith(QLatin1String("--"))) {
                m_positional << a;
                continue;
            }
            const int eq = a.indexOf(QLatin1Char('='));
            if (eq > 0) {
                m_names << a.mid(2, eq - 2);
                m_values << a.mid(eq + 1);
            } else if (i + 1 < argc && !QString::fromLocal8Bit(argv[i + 1]).startsWith(QLatin1String("--"))) {
                m_names << a.mid(2);
                m_values << QString::fromLocal8Bit(argv[++i]);
            } else {
                m_names << a.mid(2);
                m_values << QString();
            }
        }
    }

    bool Has(const char *name) const { return m_names.contains(QLatin1String(name)); }

    QString Text(const char *name, const QString &fallback = {}) const
    {
        const int i = m_names.lastIndexOf(QLatin1String(name));
        return i < 0 ? fallback : m_values.at(i);
    }

    // An integer option, at least `least`; a positional argument at `position` stands in for it.
    int Int(const char *name, int fallback, int least = 1, int position = -1) const
    {
        QString text = Text(name);
        if (text.isEmpty() && position >= 0 && position < m_positional.size())
            text = m_positional.at(position);
        if (text.isEmpty())
            return fallback;
        bool ok = false;
        const int v = text.remove(QLatin1Char('_')).remove(QLatin1Char(',')).toInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "--%s: not a number: %s\n", name, qPrintable(text));
            std::exit(2);
        }
        return std::max(least, v);
    }

private:
    QStringList m_names;
    QStringList m_values;
    QStringList m_positional;
};

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM"); 0 where there is none.
inline long StatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Resets the peak resident size, so VmHWM afterwards is the peak of what follows.
inline void ResetPeakRss()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

inline double Mb(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One line of a --scale table: operation, size, measured time, its floor, the ratio against
// the aim, and the cost per unit of work. Printed tab-separated after "SCALE", so the script
// can gather the lines of several runs; `extra` is free text (memory, first screen).
inline void ScaleLine(const char *op, const QString &size, double ms, double floorMs, double aim, double units,
                      const char *unit, const QString &extra = {})
{
    const double ratio = floorMs > 0 ? ms / floorMs : 0;
    const double per = units > 0 ? ms * 1000.0 / units : 0;
    std::printf("SCALE\t%s\t%s\t%.1f\t%.1f\t%.2f\t%.1f\t%s\t%.3f\t%s\t%s\n", op, qPrintable(size), ms, floorMs,
                ratio, aim, aim <= 0 || ratio <= aim ? "ok" : "OVER", per, unit, qPrintable(extra));
    std::fflush(stdout);
}

// Processor time used so far, ms: by the calling thread (RUSAGE_THREAD) or by the whole process
// (RUSAGE_SELF), user and system together. It hardly moves when other programs load the machine.
inline double CpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}
inline double ThreadCpuMs() { return CpuMs(RUSAGE_THREAD); }
inline double ProcessCpuMs() { return CpuMs(RUSAGE_SELF); }

} // namespace bench
