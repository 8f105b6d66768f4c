/*
 * Builds a complete WAV file in memory, a 44-byte header followed by the samples, with no file or
 * encoder needed.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cmath>

// A sine tone as a 16-bit mono WAV file: a short, valid audio source for player tests.
inline QByteArray makeToneWav(int durationMs, double frequencyHz = 440, int sampleRate = 16000)
{
    // For 400 ms at 16000 Hz this gives 6400 samples, so 12800 data bytes and a RIFF size of
    // 12836, which leaves out the first eight bytes.
    const int samples = sampleRate * durationMs / 1000;
    const quint32 dataBytes = quint32(samples) * 2;
    QByteArray wav;
    // WAV numbers are little-endian on every host.
    auto put32 = [&wav](quint32 v) {
        v = qToLittleEndian(v);
        wav.append(reinterpret_cast<const char *>(&v), 4);
    };
    auto put16 = [&wav](quint16 v) {
        v = qToLittleEndian(v);
        wav.append(reinterpret_cast<const char *>(&v), 2);
    };
    wav.append("RIFF");
    put32(36 + dataBytes);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(quint32(sampleRate));
    put32(quint32(sampleRate) * 2);
    put16(2);
    put16(16);
    wav.append("data");
    put32(dataBytes);
    for (int i = 0; i < samples; ++i)
        put16(quint16(qint16(8000 * std::sin(2 * M_PI * frequencyHz * i / sampleRate))));
    return wav;
}
