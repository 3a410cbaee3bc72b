// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

/** Where the random host's choices come from: a seeded generator, or a fuzzer's bytes. */
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    /** A choice in [0, bound). */
    virtual std::uint32_t next(std::uint32_t bound) = 0;
    /** True once no more choices are to be made. */
    virtual bool exhausted() const = 0;
};

class SeededSource final : public ByteSource
{
public:
    explicit SeededSource(std::uint64_t seed) : m_engine(seed) {}
    std::uint32_t next(std::uint32_t bound) override
    {
        return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(m_engine);
    }
    bool exhausted() const override { return false; }

private:
    std::mt19937_64 m_engine;
};

class FuzzSource final : public ByteSource
{
public:
    FuzzSource(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint32_t next(std::uint32_t bound) override
    {
        if (m_used >= m_size)
            return 0;
        return m_data[m_used++] % bound;
    }
    bool exhausted() const override { return m_used >= m_size; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_used = 0;
};
