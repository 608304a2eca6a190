#pragma once

// A small deterministic fuzzer for QtTest: each target starts from a seeded corpus of
// realistic inputs, then tries a bounded number of mutations drawn from a fixed seed, so a
// run is repeatable and its length is known. Mutations insert, delete, replace, duplicate and
// splice characters and dictionary tokens, repeat tokens (deep nesting, long runs) and mix
// in characters that trip text handling: NUL and control characters, lone surrogates,
// right-to-left and combining marks, digits of other scripts.
//
// An input that takes longer than HangLimitMs fails the test with the input shown. Under
// AddressSanitizer a crash or sanitizer report prints the input being tried before the
// process ends (a death callback), so every finding can be turned into a seed.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTest>

#include <exception>
#include <functional>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include <cstdio>

namespace dmgclr::fuzz {

using namespace Qt::StringLiterals;

inline constexpr quint64 Seed = 20261212;
inline constexpr qint64 HangLimitMs = 2000;

// The input as C-escaped text, so that control characters and surrogates can be read back.
inline QString escaped(const QString &input)
{
    QString out;
    out.reserve(input.size() + 2);
    for (QChar c : input) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += u"\\\\"_s;
        else if (u == u'"')
            out += u"\\\""_s;
        else if (u >= 0x20 && u < 0x7f)
            out += c;
        else
            out += u"\\u%1"_s.arg(uint(u), 4, 16, QChar(u'0'));
    }
    return u'"' + out + u'"';
}

inline QString &currentInput()
{
    static QString input;
    return input;
}

inline void printCurrentInput()
{
    const QByteArray text = escaped(currentInput()).toUtf8();
    std::fprintf(stderr, "\nfuzz: the input being tried: %s\n", text.constData());
    std::fflush(stderr);
}

class Mutator {
public:
    Mutator(QStringList corpus, QStringList dictionary, int maxLength = 4096)
        : m_corpus(std::move(corpus)), m_dictionary(std::move(dictionary)), m_maxLength(maxLength), m_rng(Seed)
    {
        if (m_corpus.isEmpty())
            m_corpus.append(QString());
    }

    int below(int n) { return n <= 0 ? 0 : int(m_rng() % quint64(n)); }

    QChar randomChar()
    {
        static const char16_t specials[] = {
            0x0000, 0x0009, 0x000a, 0x000d, 0x001f, 0x007f, 0x00a0, 0x00b2, 0x00bd, 0x0301, 0x0628,
            0x0663, 0x06f5, 0x200e, 0x200f, 0x202e, 0x2028, 0xfeff, 0xff10, 0xfffd, 0xd800, 0xdc00,
            0xdbff, 0xdfff, 0x0130, 0x00df, 0x0660, 0x2212, 0x2007, 0x3000,
        };
        const int pick = below(10);
        if (pick < 7)
            return QChar(char16_t(0x20 + below(0x5f)));
        if (pick < 9)
            return QChar(specials[below(int(std::size(specials)))]);
        return QChar(char16_t(below(0x10000)));
    }

    QString token() { return m_dictionary.isEmpty() ? QString(randomChar()) : m_dictionary.at(below(int(m_dictionary.size()))); }

    QString pickSeed() { return m_corpus.at(below(int(m_corpus.size()))); }

    // Adds an input worth mutating further.
    void keep(const QString &input)
    {
        if (m_corpus.size() < 2000)
            m_corpus.append(input);
    }

    QString mutate(QString s)
    {
        const int rounds = 1 + below(4);
        for (int r = 0; r < rounds; ++r) {
            const int at = below(int(s.size()) + 1);
            switch (below(9)) {
            case 0:
                s.insert(at, randomChar());
                break;
            case 1:
                if (!s.isEmpty())
                    s.remove(below(int(s.size())), 1 + below(8));
                break;
            case 2:
                if (!s.isEmpty())
                    s[below(int(s.size()))] = randomChar();
                break;
            case 3:
            case 4:
                s.insert(at, token());
                break;
            case 5:
                if (!s.isEmpty()) {
                    const int from = below(int(s.size()));
                    s.insert(at, s.mid(from, 1 + below(16)));
                }
                break;
            case 6: {
                const QString other = pickSeed();
                if (!other.isEmpty()) {
                    const int from = below(int(other.size()));
                    s.insert(at, other.mid(from, 1 + below(int(other.size()))));
                }
                break;
            }
            case 7: {
                // Long runs and deep nesting.
                const QString piece = below(2) ? token() : QString(randomChar());
                s.insert(at, piece.repeated(2 + below(below(4) == 0 ? 400 : 20)));
                break;
            }
            default:
                s.truncate(at);
                break;
            }
        }
        if (s.size() > m_maxLength)
            s.truncate(m_maxLength);
        return s;
    }

    QString next() { return mutate(pickSeed()); }

private:
    QStringList m_corpus;
    QStringList m_dictionary;
    int m_maxLength;
    std::mt19937_64 m_rng;
};

// Runs check on every seed and then on `iterations` mutated inputs. check answers false (or
// fails a QCOMPARE/QVERIFY and returns) when an input shows a fault; the input is printed
// then. Answers the number of inputs tried, or -1 when one failed.
inline int run(const char *target, const QStringList &seeds, const QStringList &dictionary, int iterations,
               const std::function<bool(const QString &)> &check, int maxLength = 4096)
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(printCurrentInput);
#endif
    Mutator mutator(seeds, dictionary, maxLength);
    int tried = 0;
    qint64 slowest = 0;
    QElapsedTimer total;
    total.start();
    const auto attempt = [&](const QString &input) {
        currentInput() = input;
        QElapsedTimer timer;
        timer.start();
        bool ok = false;
        try {
            ok = check(input);
        } catch (const std::exception &e) {
            printCurrentInput();
            QTest::qFail(qPrintable(u"exception escaped: %1"_s.arg(QString::fromLocal8Bit(e.what()))), __FILE__, __LINE__);
            return false;
        }
        const qint64 ms = timer.elapsed();
        slowest = std::max(slowest, ms);
        ++tried;
        if (!ok || QTest::currentTestFailed()) {
            printCurrentInput();
            return false;
        }
        if (ms > HangLimitMs) {
            printCurrentInput();
            QTest::qFail(qPrintable(u"%1 ms for one input"_s.arg(ms)), __FILE__, __LINE__);
            return false;
        }
        return true;
    };
    for (const QString &seed : seeds)
        if (!attempt(seed))
            return -1;
    for (int i = 0; i < iterations; ++i) {
        const QString input = mutator.next();
        if (!attempt(input))
            return -1;
        if (i % 7 == 0)
            mutator.keep(input);
    }
    std::printf("fuzz %s: %d inputs tried (%lld seeds, %d mutations, seed %llu), slowest %lld ms, %lld ms in all\n",
                target, tried, qlonglong(seeds.size()), iterations, static_cast<unsigned long long>(Seed), slowest,
                total.elapsed());
    std::fflush(stdout);
    return tried;
}

} // namespace dmgclr::fuzz
