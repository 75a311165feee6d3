// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Draws the program's pictures: the leaf icon, the pointing-hand cursor, the chat
// button and the animated sponsorship picture. The output is committed next to this
// file, so a build never depends on the fonts of the machine it runs on; run the
// verdalis-art target to draw them again.
//
// Qt reads GIF but cannot write it, so the GIF encoder is here too.

#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// ---- little-endian output ----

void put16(QByteArray* out, int value)
{
    // Writes the low 16 bits as two bytes, low byte first; for example 300 becomes 0x2c then 0x01,
    // and any higher bits are dropped.
    out->append(char(value & 0xff));
    out->append(char((value >> 8) & 0xff));
}

void put32(QByteArray* out, quint32 value)
{
    // Low half first, so 40 becomes the bytes 28 00 00 00.
    put16(out, int(value & 0xffff));
    put16(out, int(value >> 16));
}

// ---- ICO and CUR ----

// One image of an icon or cursor file: a 32-bit DIB with its AND mask.
QByteArray dib(const QImage& source)
{
    // Straight (non-premultiplied) ARGB, so the alpha and colour bytes written below are the real
    // values and not values already multiplied by alpha.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // One mask bit per pixel, each row padded to a multiple of 4 bytes: width 48 gives (48 + 31) /
    // 32 = 2 words, so 8 bytes; widths 16, 24 and 32 give 4.
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray out;
    // A 40-byte info header: size, width, height, planes, bit count, compression, image size, then
    // four zeroed fields.
    put32(&out, 40);
    put32(&out, quint32(w));
    // The stored height counts the colour rows and the mask rows together, so a 32-pixel image is
    // written as 64.
    put32(&out, quint32(h * 2)); // colour rows and mask rows
    put16(&out, 1);
    put16(&out, 32);
    put32(&out, 0);
    // Bytes of pixel data that follow; for 32 by 32 that is 4096 colour bytes plus 4 * 32 mask
    // bytes, so 4224.
    put32(&out, quint32(w * h * 4 + maskStride * h));
    // Horizontal and vertical resolution, colours used and important colours, all left at zero.
    for (int i = 0; i < 4; ++i)
        put32(&out, 0);
    // Rows go bottom-up, and each pixel goes as blue, green, red, alpha.
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.append(char(qBlue(row[x])));
            out.append(char(qGreen(row[x])));
            out.append(char(qRed(row[x])));
            out.append(char(qAlpha(row[x])));
        }
    }
    // The AND mask follows the colour rows, also bottom-up, with the most significant bit of each
    // byte as the leftmost pixel.
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray mask(maskStride, '\0');
        for (int x = 0; x < w; ++x) {
            // Only fully transparent pixels get a mask bit; partly transparent edges rely on the
            // alpha byte in the colour data.
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(mask);
    }
    return out;
}

// type 1: icon; type 2: cursor, whose entries carry the hot spot where an icon has
// its planes and bit count.
QByteArray iconFile(int type, const QList<QImage>& images, QPoint hotSpot = {})
{
    QByteArray out;
    // The header is a reserved zero, the type, and the image count, in that order.
    put16(&out, 0);
    put16(&out, type);
    put16(&out, int(images.size()));
    QList<QByteArray> data;
    for (const QImage& image : images)
        data.append(dib(image));
    // Image data starts after the 6-byte header and one 16-byte entry per image; four icons give 6
    // + 64 = 70.
    quint32 offset = quint32(6 + 16 * images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        // Width and height are kept to one byte, where 256 would become 0; the sizes drawn here
        // are at most 48.
        out.append(char(images[i].width() & 0xff));
        out.append(char(images[i].height() & 0xff));
        // Colour count 0 (no palette) and a reserved byte.
        out.append('\0');
        out.append('\0');
        // For icons these two fields are planes 1 and 32 bits per pixel; for cursors they hold the
        // hot spot's x and y.
        put16(&out, type == 2 ? hotSpot.x() : 1);
        put16(&out, type == 2 ? hotSpot.y() : 32);
        put32(&out, quint32(data[i].size()));
        // Offsets accumulate in list order, so the data blocks must be appended in the same order
        // as the entries, as the loop below does.
        put32(&out, offset);
        offset += quint32(data[i].size());
    }
    for (const QByteArray& d : std::as_const(data))
        out.append(d);
    return out;
}

// ---- GIF ----

class BitWriter final
{
public:
    // Codes are packed least significant bit first. Fewer than 8 bits stay pending between calls
    // and codes here are at most 12 bits, so the 32-bit buffer cannot overflow. For example,
    // writing 256 at 9 bits into an empty buffer emits byte 0x00 and keeps one pending bit set to
    // 1.
    void write(int code, int size)
    {
        m_buffer |= quint32(code) << m_bits;
        m_bits += size;
        while (m_bits >= 8) {
            m_bytes.append(char(m_buffer & 0xff));
            m_buffer >>= 8;
            m_bits -= 8;
        }
    }
    QByteArray finish()
    {
        // A trailing partial byte is emitted with its unused high bits zero.
        if (m_bits > 0)
            m_bytes.append(char(m_buffer & 0xff));
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    // Bits not yet emitted, with the oldest in the lowest positions; m_bits says how many are
    // valid.
    quint32 m_buffer = 0;
    int m_bits = 0;
};

// LZW for 8-bit indices, in data sub-blocks, ending with the block terminator.
QByteArray lzw(const QByteArray& indices)
{
    // With a minimum code size of 8, every palette index 0 to 255 is its own literal code, the
    // clear code is 256 and the end code is 257.
    constexpr int minCodeSize = 8;
    constexpr int clearCode = 1 << minCodeSize;
    constexpr int endCode = clearCode + 1;
    // The dictionary is indexed by prefix code * 256 + next byte: 4096 possible codes times 256
    // bytes, -1 meaning no entry.
    std::vector<int> table(4096 * 256, -1); // (prefix, byte) -> code
    int codeSize = minCodeSize + 1;
    // The last code in use; the first string added gets 258.
    int lastCode = endCode;
    BitWriter bits;
    bits.write(clearCode, codeSize);
    int current = -1;
    for (const char c : indices) {
        const int next = quint8(c);
        // The first byte only starts the current string; nothing is emitted yet.
        if (current < 0) {
            current = next;
            continue;
        }
        // If current string plus this byte is already known, keep extending it and emit nothing.
        const int found = table[current * 256 + next];
        if (found >= 0) {
            current = found;
            continue;
        }
        // Emit the longest known string, then give the string extended by this byte the next free
        // code.
        bits.write(current, codeSize);
        table[current * 256 + next] = ++lastCode;
        // The width grows once a code needs the extra bit; for example, assigning code 512 makes
        // later codes 10 bits wide.
        if (lastCode >= (1 << codeSize))
            ++codeSize;
        // At 4095, the 12-bit ceiling, a clear code is sent at the current width and the table and
        // width restart from their initial state.
        if (lastCode == 4095) {
            bits.write(clearCode, codeSize);
            std::fill(table.begin(), table.end(), -1);
            codeSize = minCodeSize + 1;
            lastCode = endCode;
        }
        // The byte that could not extend the string starts the next one.
        current = next;
    }
    // Flushes the pending string; an empty input skips this, so only the clear and end codes are
    // written.
    if (current >= 0)
        bits.write(current, codeSize);
    bits.write(clearCode, codeSize);
    // After the clear code the width is back to 9 bits, so the end code is written at minCodeSize
    // + 1.
    bits.write(endCode, minCodeSize + 1);
    const QByteArray packed = bits.finish();

    QByteArray out;
    out.append(char(minCodeSize));
    // Packed bytes go out in sub-blocks of at most 255 bytes, each preceded by its length; 600
    // bytes become blocks of 255, 255 and 90.
    for (qsizetype i = 0; i < packed.size(); i += 255) {
        const QByteArray block = packed.mid(i, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    // A zero-length sub-block ends the image data.
    out.append('\0');
    return out;
}

// The 255 most used colours of all frames (channels cut to 5 bits to count them),
// plus one index kept for "unchanged" pixels.
QList<QRgb> palette(const QList<QImage>& frames)
{
    // The mask 0xf8f8f8 drops the low 3 bits of each channel and the alpha byte, so near-identical
    // shades are counted as one colour.
    QHash<QRgb, int> counts;
    for (const QImage& frame : frames) {
        for (int y = 0; y < frame.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                ++counts[row[x] & 0xf8f8f8];
        }
    }
    // Counts are negated so an ascending sort puts the most used colours first; equal counts are
    // ordered by colour value.
    std::vector<std::pair<int, QRgb>> ranked;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        ranked.emplace_back(-it.value(), it.key());
    std::sort(ranked.begin(), ranked.end());
    QList<QRgb> colours;
    for (const auto& entry : ranked) {
        // Index 255 is reserved, so at most 255 colours are taken.
        if (colours.size() == 255)
            break;
        const QRgb c = entry.second;
        // The cleared low bits are refilled from each channel's top 3 bits, so 0xf8 becomes 0xff
        // and 0x80 becomes 0x84, which lets full white and black come back.
        colours.append(
            qRgb(qRed(c) | (qRed(c) >> 5), qGreen(c) | (qGreen(c) >> 5), qBlue(c) | (qBlue(c) >> 5)));
    }
    // Unused slots, including index 255, are filled with black so the table always has 256
    // entries.
    while (colours.size() < 256)
        colours.append(qRgb(0, 0, 0));
    return colours;
}

int nearest(const QList<QRgb>& colours, QRgb colour, std::map<QRgb, int>* cache)
{
    // Results are remembered per exact colour, since frames repeat most colours many times.
    const auto cached = cache->find(colour);
    if (cached != cache->end())
        return cached->second;
    int best = 0;
    int bestDistance = INT_MAX;
    // Only indices 0 to 254 are searched, so no pixel is ever mapped to the index reserved for
    // unchanged pixels.
    for (int i = 0; i < 255; ++i) {
        const int dr = qRed(colours[i]) - qRed(colour);
        const int dg = qGreen(colours[i]) - qGreen(colour);
        const int db = qBlue(colours[i]) - qBlue(colour);
        // Squared distance weighted 3, 4 and 2 for red, green and blue: a difference of 10 in red
        // scores 300, and the same difference in green scores 400.
        const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        // A strict comparison means a tie keeps the lower index, which is the more used colour.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    (*cache)[colour] = best;
    return best;
}

// Frames of one size, opaque. Each frame after the first keeps only the rectangle
// that changed, with unchanged pixels transparent over the frame before.
// `delays` in hundredths of a second; `loop` makes it repeat forever.
QByteArray gif(const QList<QImage>& frames, const QList<int>& delays, bool loop)
{
    // The first frame sets the canvas size, so the list must not be empty and every frame must
    // share that size.
    const int w = frames.first().width();
    const int h = frames.first().height();
    constexpr int unchanged = 255;
    const QList<QRgb> colours = palette(frames);
    std::map<QRgb, int> cache;

    QByteArray out("GIF89a");
    put16(&out, w);
    put16(&out, h);
    // The packed field says a global table is present, 8-bit colour resolution, unsorted, and
    // 2^(7+1) = 256 entries.
    out.append(char(0xf7)); // global table of 256 colours
    // Background colour index 0 and no aspect ratio.
    out.append('\0');
    out.append('\0');
    for (const QRgb c : colours) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    if (loop) {
        // The looping application extension: the block label, the 11-byte identifier, then a
        // 3-byte sub-block that starts with id 1 and is followed by the loop count.
        out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
        put16(&out, 0); // 0: forever
        out.append('\0');
    }

    std::vector<int> previous;
    for (qsizetype f = 0; f < frames.size(); ++f) {
        // Converting to RGB32 drops any transparency, as this function expects opaque frames.
        const QImage frame = frames[f].convertToFormat(QImage::Format_RGB32);
        std::vector<int> current(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < w; ++x)
                current[size_t(y) * size_t(w) + size_t(x)] = nearest(colours, row[x] & 0xffffff, &cache);
        }
        // The first frame, or a lone frame, is always written whole.
        QRect changed(0, 0, w, h);
        if (!previous.empty()) {
            // The changed rectangle is the bounding box of every pixel whose palette index differs
            // from the frame before.
            changed = QRect();
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const size_t i = size_t(y) * size_t(w) + size_t(x);
                    if (current[i] != previous[i])
                        changed |= QRect(x, y, 1, 1);
                }
            }
            // An unchanged frame still needs an image block to carry its delay, so a single pixel
            // is written; it will be the transparent index.
            if (changed.isEmpty())
                changed = QRect(0, 0, 1, 1);
        }
        QByteArray indices;
        // QRect's bottom() and right() are inclusive, hence the <= comparisons.
        for (int y = changed.top(); y <= changed.bottom(); ++y) {
            for (int x = changed.left(); x <= changed.right(); ++x) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                // Inside the rectangle, pixels equal to the previous frame become 255 so they show
                // through, which also helps LZW with long runs of a single value.
                indices.append(char(!previous.empty() && current[i] == previous[i] ? unchanged : current[i]));
            }
        }
        // Graphic control: leave the frame in place, index 255 transparent.
        out.append("\x21\xf9\x04", 3);
        // Disposal method 1 (0x04) leaves each frame in place under the next; later frames also
        // set the transparency flag (0x01).
        out.append(char(previous.empty() ? 0x04 : 0x05));
        // Delays are in hundredths of a second.
        put16(&out, delays[f]);
        out.append(char(unchanged));
        out.append('\0');
        // The image descriptor: its separator, then the rectangle's position and size on the
        // canvas.
        out.append(',');
        put16(&out, changed.x());
        put16(&out, changed.y());
        put16(&out, changed.width());
        put16(&out, changed.height());
        // No local colour table and no interlacing.
        out.append('\0');
        out.append(lzw(indices));
        // Keeps the full frame of indices, not the cropped one, so the next comparison is against
        // what is now on screen.
        previous = std::move(current);
    }
    out.append(';');
    return out;
}

// ---- the pictures ----

QFont chineseFont(qreal pixelSize, bool bold)
{
    QFont font;
    // Families are tried in this order, so the first one installed is used.
    font.setFamilies({u"Noto Sans CJK SC"_s, u"WenQuanYi Zen Hei"_s, u"SimHei"_s});
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// A leaf pointing to the upper right, drawn in a 48-unit square.
void paintLeaf(QPainter* p, qreal size, const QPointF& at, qreal scale, qreal angle, bool veins)
{
    // The transforms below are undone by restore(), so callers keep their own painter state.
    p->save();
    p->translate(at);
    p->rotate(angle);
    // Maps the 48-unit design onto size * scale pixels; size 192 at scale 1 gives a factor of 4.
    p->scale(scale * size / 48.0, scale * size / 48.0);

    QPainterPath blade;
    blade.moveTo(11, 37);
    blade.cubicTo(7, 20, 22, 6, 43, 5);
    blade.cubicTo(42, 26, 28, 41, 11, 37);

    // The stalk is drawn before the blade so the blade covers its upper end.
    p->setPen(QPen(QColor(0x6b, 0x4a, 0x1f), 3.2, Qt::SolidLine, Qt::RoundCap));
    p->drawLine(QPointF(12, 36), QPointF(4, 44));

    // The gradient runs from the base (dark) to the tip (light).
    QLinearGradient fill(QPointF(12, 38), QPointF(40, 8));
    fill.setColorAt(0, QColor(0x2f, 0x8a, 0x24));
    fill.setColorAt(1, QColor(0x8e, 0xd6, 0x4e));
    p->setBrush(fill);
    p->setPen(QPen(QColor(0x1c, 0x5a, 0x15), 1.6));
    p->drawPath(blade);

    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(QColor(0xe4, 0xf7, 0xc8), 1.5, Qt::SolidLine, Qt::RoundCap));
    QPainterPath rib;
    rib.moveTo(12, 36);
    rib.quadTo(24, 22, 40, 8);
    p->drawPath(rib);
    if (veins) {
        p->setPen(QPen(QColor(0xd0, 0xef, 0xa8), 1.0, Qt::SolidLine, Qt::RoundCap));
        // The six veins start from three points on the rib; the first three run toward the upper
        // left edge, the last three toward the lower right.
        const QList<QLineF> sides{{19, 28.5, 14, 21}, {25, 22.5, 21, 13}, {31, 17, 29, 9},
                                  {19, 28.5, 26, 32}, {25, 22.5, 33, 25}, {31, 17, 38, 17.5}};
        for (const QLineF& line : sides)
            p->drawLine(line);
    }
    p->restore();
}

QImage icon(int size)
{
    // Drawn four times larger and scaled down: the small sizes stay clean.
    const int big = size * 4;
    QImage image(big, big, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Veins are drawn only at 24 pixels and up; at 16 they would blur together.
    paintLeaf(&p, big, QPointF(0, 0), 1.0, 0, size >= 24);
    p.end();
    // Converted back to straight ARGB32, which dib() reads.
    return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// A white gloved hand, index finger up; its tip is the hot spot (13, 4).
QImage handCursor()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QPainterPath hand;
    // With winding fill the overlapping finger, palm and wrist shapes fill as one area.
    hand.setFillRule(Qt::WindingFill);
    hand.addRoundedRect(QRectF(11, 3, 5, 17), 2.5, 2.5);     // index
    hand.addRoundedRect(QRectF(15.5, 11, 4.5, 9), 2.2, 2.2); // middle
    hand.addRoundedRect(QRectF(19.5, 12, 4.5, 9), 2.2, 2.2); // ring
    hand.addRoundedRect(QRectF(23.5, 13.5, 4, 8), 2, 2);     // little
    hand.addRoundedRect(QRectF(11, 16, 16.5, 11), 3, 3);     // palm
    hand.addRect(QRectF(13, 25, 13, 5));                     // wrist
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(-2.2, -7, 4.4, 12), 2.2, 2.2);
    // The thumb is built around its own origin, then turned by -40 degrees and moved to (9.5, 20)
    // beside the palm.
    hand.addPath(QTransform().translate(9.5, 20).rotate(-40).map(thumb));
    // simplified() merges the pieces into one outline, so the black pen traces only the outer edge
    // and not the seams.
    hand = hand.simplified();

    p.setBrush(Qt::white);
    p.setPen(QPen(Qt::black, 1.0));
    p.drawPath(hand);
    p.setPen(QPen(Qt::black, 0.9, Qt::SolidLine, Qt::RoundCap));
    // Short lines mark the gaps between the fingers, and the last line marks the cuff.
    p.drawLine(QPointF(15.75, 12.5), QPointF(15.75, 19));
    p.drawLine(QPointF(19.75, 13.5), QPointF(19.75, 19.5));
    p.drawLine(QPointF(23.75, 15), QPointF(23.75, 20));
    p.drawLine(QPointF(13, 29.5), QPointF(26, 29.5));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage chatButton()
{
    // The button is opaque, so its corners are filled with the dialog background instead of being
    // transparent.
    QImage image(67, 23, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    image.fill(QColor(0xf0, 0xf0, 0xf0)); // the dialog colour behind the corners
    QLinearGradient face(0, 0, 0, 23);
    face.setColorAt(0, QColor(0xff, 0xff, 0xff));
    face.setColorAt(1, QColor(0xd5, 0xe4, 0xf6));
    p.setBrush(face);
    p.setPen(QPen(QColor(0x5b, 0x86, 0xc0), 1));
    // The half-pixel offset places the 1-pixel pen on pixel centres, so the border is crisp.
    p.drawRoundedRect(QRectF(0.5, 0.5, 66, 22), 4, 4);

    // A speech bubble with three dots.
    QPainterPath bubble;
    bubble.addEllipse(QRectF(3.5, 4.5, 15, 11));
    QPainterPath tail;
    tail.moveTo(6, 13);
    tail.lineTo(4.5, 19);
    tail.lineTo(10.5, 14.5);
    tail.closeSubpath();
    // United into one outline, so the tail and the bubble share a single border.
    bubble = bubble.united(tail);
    p.setBrush(QColor(0x3d, 0x9b, 0xe9));
    p.setPen(QPen(QColor(0x1e, 0x5f, 0xa8), 1));
    p.drawPath(bubble);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (const qreal x : {7.5, 11.0, 14.5})
        p.drawEllipse(QPointF(x, 10), 1.2, 1.2);

    p.setPen(QColor(0x12, 0x3c, 0x78));
    p.setFont(chineseFont(11, false));
    // The text is centred in the part of the button to the right of the bubble.
    p.drawText(QRectF(19, 0, 46, 23), Qt::AlignCenter, u"在线交谈"_s);
    p.end();
    return image;
}

void paintHeart(QPainter* p, const QPointF& centre, qreal size, const QColor& colour)
{
    // The heart is drawn in unit coordinates around the origin, about 1.1 wide and 0.85 tall, and
    // scale() sets its pixel size.
    QPainterPath heart;
    heart.moveTo(0, 0.35);
    heart.cubicTo(-0.1, 0.2, -0.55, 0.05, -0.5, -0.2);
    heart.cubicTo(-0.45, -0.5, -0.05, -0.5, 0, -0.25);
    heart.cubicTo(0.05, -0.5, 0.45, -0.5, 0.5, -0.2);
    heart.cubicTo(0.55, 0.05, 0.1, 0.2, 0, 0.35);
    p->save();
    p->translate(centre);
    p->scale(size, size);
    QRadialGradient shine(QPointF(-0.15, -0.2), 0.6);
    shine.setColorAt(0, colour.lighter(150));
    shine.setColorAt(1, colour);
    p->setBrush(shine);
    // The pen width is also in unit coordinates, so it scales with the heart.
    p->setPen(QPen(colour.darker(140), 0.04));
    p->drawPath(heart);
    p->restore();
}

// A seedling grows in its pot, a heart rises and beats, and the call to help blinks.
QImage sponsorshipFrame(int frame, int count)
{
    constexpr int w = 212;
    constexpr int h = 190;
    // t runs from 0 up to just under 1; with 36 frames the last one has t = 35/36 ≈ 0.97.
    const qreal t = qreal(frame) / count;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Flat colours: a gradient would band in 255 colours.
    p.fillRect(image.rect(), QColor(0xfd, 0xfa, 0xea));
    p.setPen(QPen(QColor(0x7d, 0xb8, 0x5a), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 8, 8);

    p.setPen(QColor(0x1f, 0x6b, 0x1a));
    p.setFont(chineseFont(18, true));
    p.drawText(QRectF(0, 6, w, 26), Qt::AlignCenter, u"支持中国自由软件"_s);

    // The pot, its plant and the hearts, a little larger than drawn.
    p.save();
    // Together these three lines scale by 1.25 about the point that lands at (106, 143): (106,
    // 146) maps there, and x moves to 106 + 1.25 * (x - 106).
    p.translate(106, 143);
    p.scale(1.25, 1.25);
    p.translate(-106, -146);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe6, 0xe0, 0xc8));
    p.drawEllipse(QPointF(106, 145), 28, 2.5);
    const qreal potTop = 122;
    QPainterPath pot;
    pot.moveTo(84, potTop);
    pot.lineTo(128, potTop);
    pot.lineTo(122, potTop + 24);
    pot.lineTo(90, potTop + 24);
    pot.closeSubpath();
    QLinearGradient clay(84, 0, 128, 0);
    clay.setColorAt(0, QColor(0xb8, 0x5c, 0x2e));
    clay.setColorAt(0.5, QColor(0xd9, 0x7b, 0x46));
    clay.setColorAt(1, QColor(0xa3, 0x4f, 0x26));
    p.setBrush(clay);
    p.setPen(QPen(QColor(0x7a, 0x37, 0x17), 1));
    p.drawPath(pot);
    // The rim is drawn over the top of the pot body.
    p.drawRoundedRect(QRectF(80, potTop - 6, 52, 8), 2, 2);

    // The seedling: the stem grows over the first half, the leaves open after it.
    const qreal grow = std::min(1.0, t * 2.2);
    // The stem grows from 8 to 52 units; grow reaches 1 once t ≥ 1/2.2 ≈ 0.455, which is frame 17
    // of 36.
    const qreal stemHeight = 8 + 44 * grow;
    const QPointF base(106, potTop - 6);
    const QPointF top(106, potTop - 6 - stemHeight);
    p.setPen(QPen(QColor(0x3c, 0x8d, 0x2b), 3, Qt::SolidLine, Qt::RoundCap));
    QPainterPath stem;
    stem.moveTo(base);
    stem.quadTo(QPointF(102, base.y() - stemHeight / 2), top);
    p.drawPath(stem);
    // The leaves never go below 15% of full size and reach full size at t = 0.25 + 1/3 ≈ 0.583,
    // which is frame 21 of 36.
    const qreal open = std::clamp((t - 0.25) * 3.0, 0.15, 1.0);
    paintLeaf(&p, 40, top + QPointF(-2, 2), open, -10, true);
    p.save();
    p.translate(top + QPointF(2, 2));
    // Mirrors the second leaf horizontally so it points up-left.
    p.scale(-1, 1);
    paintLeaf(&p, 40, QPointF(0, 0), open, -10, true);
    p.restore();
    // A third, lower leaf appears once the stem is fully grown.
    if (grow >= 1.0) {
        paintLeaf(&p, 30, base + QPointF(-2, -stemHeight * 0.45), 0.9, 0, true);
    }

    // The heart appears once the plant is grown and beats.
    if (t >= 0.45) {
        // Phase runs from 0 at t = 0.45 toward 1; frame 17 gives about 0.04.
        const qreal phase = (t - 0.45) / 0.55;
        // sin(phase * 8π) gives four beats over the whole phase, scaling the heart between 0.88
        // and 1.12.
        const qreal beat = 1.0 + 0.12 * std::sin(phase * 4 * M_PI * 2);
        // The hearts grow in over the first quarter of the phase, then keep their full size.
        const qreal appear = std::min(1.0, phase * 4);
        paintHeart(&p, QPointF(156, 80), 30 * appear * beat, QColor(0xe0, 0x2a, 0x3c));
        // The small heart rises by up to 10 units as the phase runs.
        paintHeart(&p, QPointF(58, 88 - 10 * phase), 14 * appear, QColor(0xf2, 0x6b, 0x7a));
    }
    p.restore();

    p.setPen(QColor(0x4a, 0x3a, 0x1a));
    p.setFont(chineseFont(13, false));
    p.drawText(QRectF(0, 148, w, 18), Qt::AlignCenter, u"你的支持，是我的最大动力"_s);
    // Blinks: the picture is a link.
    const bool lit = (frame / 4) % 2 == 0;
    p.setPen(lit ? QColor(0xe0, 0x5a, 0x00) : QColor(0xa0, 0x50, 0x20));
    p.setFont(chineseFont(12, true));
    p.drawText(QRectF(0, 167, w, 18), Qt::AlignCenter, u"点击这里，通过支付宝赞助"_s);
    p.end();
    return image;
}

bool save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Fails on either an open error or a short write.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "mkart: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s: %lld bytes\n", qPrintable(path), qint64(bytes.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display the offscreen platform is used, but a platform already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object must exist before fonts are used or text is drawn.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkart OUTPUT-DIRECTORY\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);

    QList<QImage> icons;
    // Entries are written in this order, largest first.
    for (const int size : {48, 32, 24, 16})
        icons.append(icon(size));

    constexpr int frameCount = 36;
    QList<QImage> frames;
    QList<int> delays;
    for (int i = 0; i < frameCount; ++i) {
        frames.append(sponsorshipFrame(i, frameCount));
        // Each frame shows for 0.08 s and the last one holds for 1.5 s, so one cycle lasts 35 *
        // 0.08 + 1.5 = 4.3 s.
        delays.append(i == frameCount - 1 ? 150 : 8);
    }

    // Because && stops at the first failed save, the files after a failure are not written and the
    // exit status is 1.
    const bool ok = save(dir + u"/verdalis.ico"_s, iconFile(1, icons)) &&
                    save(dir + u"/hand.cur"_s, iconFile(2, {handCursor()}, QPoint(13, 4))) &&
                    save(dir + u"/chat.gif"_s, gif({chatButton()}, {0}, false)) &&
                    save(dir + u"/sponsorship.gif"_s, gif(frames, delays, true));
    return ok ? 0 : 1;
}
