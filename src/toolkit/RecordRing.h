#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace Quorvel::Brisk
{

/**
    Records of bytes, each with a 64-bit number, in a ring reserved up front. Putting a record in never allocates and
    never waits on the consumer (producers only share a spin lock with each other); one thread takes records out.
    A record is seen whole or not at all.
*/
class RecordRing
{
public:
    /** Reserves capacityBytes; a record takes its size plus twelve bytes. */
    explicit RecordRing(int capacityBytes)
        : fifo(capacityBytes)
        , ring(static_cast<size_t>(capacityBytes))
    {
    }

    /** Appends one record; any thread. False, and nothing stored, when it does not fit or is empty. */
    bool push(const juce::uint8* data, int size, juce::uint64 number) noexcept
    {
        const juce::SpinLock::ScopedLockType sl(producerLock);
        const int total = size + headerBytes;
        if (size <= 0 || fifo.getFreeSpace() < total)
            return false;

        const auto scope = fifo.write(total);
        auto put = [&](int i, juce::uint8 byte)
        {
            ring[static_cast<size_t>(i < scope.blockSize1 ? scope.startIndex1 + i
                                                          : scope.startIndex2 + i - scope.blockSize1)] = byte;
        };
        for (int i = 0; i < sizeBytes; ++i)
            put(i, static_cast<juce::uint8>(static_cast<juce::uint32>(size) >> (8 * i)));
        for (int i = 0; i < numberBytes; ++i)
            put(sizeBytes + i, static_cast<juce::uint8>(number >> (8 * i)));
        for (int i = 0; i < size; ++i)
            put(headerBytes + i, data[i]);
        return true;
    }

    /** Takes the oldest record's bytes into bytes (resized to fit) and its number into number; the consumer
        only. False when there is none. */
    bool pop(std::vector<juce::uint8>& bytes, juce::uint64& number)
    {
        if (fifo.getNumReady() < headerBytes)
            return false;

        juce::uint8 header[headerBytes];
        take(header, headerBytes);
        juce::uint32 size = 0;
        for (int i = 0; i < sizeBytes; ++i)
            size |= static_cast<juce::uint32>(header[i]) << (8 * i);
        number = 0;
        for (int i = 0; i < numberBytes; ++i)
            number |= static_cast<juce::uint64>(header[sizeBytes + i]) << (8 * i);
        bytes.resize(size);
        take(bytes.data(), static_cast<int>(size));
        return true;
    }

    /** Whether no record waits; any thread, a snapshot. */
    [[nodiscard]] bool isEmpty() const noexcept { return fifo.getNumReady() == 0; }

private:
    static constexpr int sizeBytes = 4, numberBytes = 8, headerBytes = sizeBytes + numberBytes;

    void take(juce::uint8* destination, int count)
    {
        const auto scope = fifo.read(count);
        for (int i = 0; i < count; ++i)
            destination[i] = ring[static_cast<size_t>(i < scope.blockSize1 ? scope.startIndex1 + i
                                                                           : scope.startIndex2 + i - scope.blockSize1)];
    }

    juce::AbstractFifo fifo;
    std::vector<juce::uint8> ring;
    juce::SpinLock producerLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RecordRing)
};

} // namespace Quorvel::Brisk
