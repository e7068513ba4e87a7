#include "InterruptCleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace
{
// Fixed storage, because a signal handler may not allocate or lock: one slot per file being
// written, claimed with an atomic flag, its path written before the flag says "ready".
constexpr int slotCount = 128, pathBytes = 4096;

struct Slot
{
    std::atomic<int> state { 0 }; // 0 free, 1 claimed, 2 ready
    char path[pathBytes] {};
};

Slot slots[slotCount];

extern "C" void removeTemporariesAndExit (int signalNumber);
extern "C" void removeTemporariesAndExit (int signalNumber)
{
    for (auto& s : slots)
        if (s.state.load() == 2)
            ::unlink (s.path);

    ::_exit (128 + signalNumber);
}
} // namespace

void InterruptCleanup::install()
{
    static std::atomic<bool> installed { false };
    if (installed.exchange (true))
        return;

    for (int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        std::signal (signalNumber, removeTemporariesAndExit);
}

int InterruptCleanup::watch (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    if (path.size() >= (size_t) pathBytes)
        return -1;

    for (int i = 0; i < slotCount; ++i)
    {
        int expected = 0;
        if (slots[i].state.compare_exchange_strong (expected, 1))
        {
            std::memcpy (slots[i].path, path.c_str(), path.size() + 1);
            slots[i].state.store (2);
            return i;
        }
    }

    return -1;
}

void InterruptCleanup::release (int slot)
{
    if (slot >= 0 && slot < slotCount)
        slots[slot].state.store (0);
}
