#include "CellClipboard.h"

#include <QMimeData>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "CellState.h"

namespace tessvale {
namespace {

// Larger than any map a server takes, small enough to hold twice in memory.
constexpr std::uint64_t kMostCells = std::uint64_t(1) << 26;

const char kNotAGrid[] =
    "The clipboard holds no cells: its text is not a grid of cell types (whole numbers between "
    "tabs, a line a row). Nothing was pasted.";

void AppendWord(QByteArray& out, std::uint32_t value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

}  // namespace

QImage CellsPicture(const CellClip& cells, const StateColours& colours) {
    QImage picture(cells.width(), cells.height(), QImage::Format_ARGB32_Premultiplied);
    bool every = true;
    for (int r = 0; r < cells.height(); ++r) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(r));
        for (int c = 0; c < cells.width(); ++c) {
            const bool held = cells.has(c, r);
            every &= held;
            line[c] = held ? colours[UnpaintedState(cells.type(c, r))] | 0xFF000000u : 0u;
        }
    }
    // Where every cell is part of the copy, it draws as a plain copy of pixels.
    if (every) {
        picture.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return picture;
}

QByteArray CellsAsBytes(const CellClip& cells) {
    QByteArray out;
    const auto n = qsizetype(cells.width()) * cells.height();
    out.reserve(8 + n * 5);
    AppendWord(out, std::uint32_t(cells.width()));
    AppendWord(out, std::uint32_t(cells.height()));
    for (int r = 0; r < cells.height(); ++r) {
        for (int c = 0; c < cells.width(); ++c) {
            out.append(char(cells.has(c, r) ? 1 : 0));
        }
    }
    for (int r = 0; r < cells.height(); ++r) {
        for (int c = 0; c < cells.width(); ++c) {
            AppendWord(out, cells.has(c, r) ? cells.type(c, r) : 0);
        }
    }
    return out;
}

QString CellsAsText(const CellClip& cells) {
    QByteArray text;
    text.reserve(qsizetype(cells.width()) * cells.height() * 2);
    char digits[10];
    for (int r = 0; r < cells.height(); ++r) {
        for (int c = 0; c < cells.width(); ++c) {
            if (c > 0) {
                text += '\t';
            }
            if (cells.has(c, r)) {
                int n = 0;
                for (std::uint32_t type = cells.type(c, r); n == 0 || type != 0; type /= 10) {
                    digits[n++] = char('0' + type % 10);
                }
                while (n > 0) {
                    text += digits[--n];
                }
            }
        }
        text += '\n';
    }
    return QString::fromLatin1(text);
}

namespace {

// The copy, whose forms are made when a program asks for one: a large copy costs its cells,
// not three renderings of them that may never be pasted.
class CellsMimeData : public QMimeData {
public:
    CellsMimeData(CellClip cells, const StateColours& colours)
        : cells_(std::move(cells)), colours_(colours) {}

    QStringList formats() const override {
        return {QString::fromLatin1(kCellsMimeType), QStringLiteral("application/x-qt-image"),
                QStringLiteral("text/plain")};
    }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        if (type == QLatin1String(kCellsMimeType)) {
            return CellsAsBytes(cells_);
        }
        if (type == QLatin1String("application/x-qt-image")) {
            return CellsPicture(cells_, colours_);
        }
        if (type == QLatin1String("text/plain")) {
            return CellsAsText(cells_);
        }
        return {};
    }

private:
    CellClip cells_;
    StateColours colours_;
};

}  // namespace

QMimeData* CellsAsMimeData(CellClip cells, const StateColours& colours) {
    return new CellsMimeData(std::move(cells), colours);
}

// Every size is checked against the bytes there are before anything is made of them.
PastedCells CellsFromBytes(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    if (bytes.size() < 8) {
        return {std::nullopt, QString::fromLatin1("The cells on the clipboard are damaged.")};
    }
    const std::uint64_t width = qFromLittleEndian<std::uint32_t>(p);
    const std::uint64_t height = qFromLittleEndian<std::uint32_t>(p + 4);
    const std::uint64_t n = width * height;
    if (width == 0 || height == 0 || width > kMostCells || height > kMostCells || n > kMostCells ||
        std::uint64_t(bytes.size()) != 8 + n * 5) {
        return {std::nullopt, QString::fromLatin1("The cells on the clipboard are damaged.")};
    }
    CellClip cells{int(width), int(height)};
    const uchar* held = p + 8;
    const uchar* types = held + n;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (held[i] > 1) {
            return {std::nullopt, QString::fromLatin1("The cells on the clipboard are damaged.")};
        }
        if (held[i] == 1) {
            cells.set(int(i % width), int(i / width),
                      qFromLittleEndian<std::uint32_t>(types + 4 * i));
        }
    }
    return {std::move(cells), QString()};
}

// Rows may end early, as spreadsheets leave out the empty cells at a row's end; a field is
// empty (no cell) or decimal digits of a 32-bit type, spaces around them allowed.
PastedCells CellsFromText(const QString& text) {
    // Every tab and every line break before the last field parts two cells of the grid: too
    // many of them and the grid is too large, which is known before a field is split off.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) {
        --end;
    }
    const QStringView used = QStringView(text).left(end);
    if (std::uint64_t(used.count(QLatin1Char('\t'))) +
            std::uint64_t(used.count(QLatin1Char('\n'))) >=
        kMostCells) {
        return {std::nullopt, QString::fromLatin1(kNotAGrid)};
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) {
        lines.removeLast();
    }
    std::vector<QStringList> rows;
    qsizetype width = 0;
    for (const QString& line : lines) {
        rows.push_back(line.split(QLatin1Char('\t')));
        width = std::max(width, rows.back().size());
    }
    if (rows.empty() || std::uint64_t(width) * rows.size() > kMostCells) {
        return {std::nullopt, QString::fromLatin1(kNotAGrid)};
    }
    CellClip cells(int(width), int(rows.size()));
    bool any = false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const QString field = rows[r][c].trimmed();
            if (field.isEmpty()) {
                continue;
            }
            bool digits = true;
            for (const QChar ch : field) {
                digits &= ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
            }
            bool ok = false;
            const qulonglong type = field.toULongLong(&ok);
            if (!digits || !ok || type > 0xFFFFFFFFull) {
                return {std::nullopt, QString::fromLatin1(kNotAGrid)};
            }
            cells.set(int(c), int(r), std::uint32_t(type));
            any = true;
        }
    }
    if (!any) {
        return {std::nullopt, QString::fromLatin1(kNotAGrid)};
    }
    return {std::move(cells), QString()};
}

PastedCells CellsFromMimeData(const QMimeData* data) {
    if (data == nullptr) {
        return {std::nullopt, QString::fromLatin1("The clipboard is empty.")};
    }
    if (data->hasFormat(QString::fromLatin1(kCellsMimeType))) {
        return CellsFromBytes(data->data(QString::fromLatin1(kCellsMimeType)));
    }
    if (data->hasText()) {
        return CellsFromText(data->text());
    }
    return {std::nullopt, QString::fromLatin1("The clipboard holds no cells to paste.")};
}

}  // namespace tessvale
