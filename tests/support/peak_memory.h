#pragma once

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

// The process's peak resident size from a point on. Linux keeps the peak in /proc/self/status
// (VmHWM) and lets a process start it again from its present size (writing 5 to clear_refs).
class PeakMemory {
public:
    PeakMemory() {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly)) {
            reset.write("5");
        }
        start_ = field("VmRSS:");
    }

    // How far the peak rose above the resident size at the start, in MiB.
    double riseMiB() const { return double(field("VmHWM:") - start_) / 1024.0; }

private:
    static qint64 field(const char* name) {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) {
            return 0;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(name)) {
                return line.mid(qstrlen(name)).trimmed().split(' ').value(0).toLongLong();
            }
        }
        return 0;
    }

    qint64 start_ = 0;
};
