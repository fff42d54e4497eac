#pragma once

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_PEAK_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_PEAK_FROM_HEAP 1
#endif
#endif

#ifdef ORVANE_PEAK_FROM_HEAP
#include <atomic>
#include <cstddef>

// The sanitizer's allocator interface (g++ ships no header of it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onAllocated)(const volatile void*, size_t),
                                              void (*onFreed)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* block);
}
#endif

// The process's peak memory from a point on. Linux keeps the peak resident size in
// /proc/self/status (VmHWM) and lets a process start it again from its present size (writing
// 5 to clear_refs). Under AddressSanitizer the resident size also holds the quarantine of
// freed blocks (a hundred megabytes and more), which says nothing of what the code keeps: the
// peak of the live heap is counted instead, from the sanitizer's allocation hooks.
class PeakMemory {
public:
    PeakMemory() {
#ifdef ORVANE_PEAK_FROM_HEAP
        static const bool hooked =
            __sanitizer_install_malloc_and_free_hooks(&onAllocated, &onFreed) != 0;
        Q_UNUSED(hooked);
        start_ = live().load();
        peak().store(start_);
#else
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly)) {
            reset.write("5");
        }
        start_ = field("VmRSS:") * 1024;
#endif
    }

    // How far the peak rose above the size at the start, in MiB.
    double riseMiB() const {
#ifdef ORVANE_PEAK_FROM_HEAP
        const qint64 top = peak().load();
#else
        const qint64 top = field("VmHWM:") * 1024;
#endif
        return double(top - start_) / (1024.0 * 1024.0);
    }

private:
#ifdef ORVANE_PEAK_FROM_HEAP
    static std::atomic<qint64>& live() {
        static std::atomic<qint64> bytes{0};
        return bytes;
    }
    static std::atomic<qint64>& peak() {
        static std::atomic<qint64> bytes{0};
        return bytes;
    }
    static void onAllocated(const volatile void*, size_t size) {
        const qint64 now = live().fetch_add(qint64(size)) + qint64(size);
        qint64 top = peak().load();
        while (now > top && !peak().compare_exchange_weak(top, now)) {
        }
    }
    static void onFreed(const volatile void* block) {
        live().fetch_sub(qint64(__sanitizer_get_allocated_size(block)));
    }
#else
    // A field of /proc/self/status, in KiB.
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
#endif

    qint64 start_ = 0;
};
