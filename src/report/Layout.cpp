#include "Layout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace report
{

namespace
{

constexpr double UnitsPerMm = 96.0 / 25.4;

Band::Kind bandKind(const QString &name, bool *ok)
{
    static const QMap<QString, Band::Kind> kinds{
        {QStringLiteral("title"), Band::Kind::Title},
        {QStringLiteral("pageHeader"), Band::Kind::PageHeader},
        {QStringLiteral("masterHeader"), Band::Kind::MasterHeader},
        {QStringLiteral("masterData"), Band::Kind::MasterData},
        {QStringLiteral("masterFooter"), Band::Kind::MasterFooter},
        {QStringLiteral("pageFooter"), Band::Kind::PageFooter},
        {QStringLiteral("summary"), Band::Kind::Summary}};
    *ok = kinds.contains(name);
    return kinds.value(name);
}

Qt::Alignment alignment(const QString &horizontal, const QString &vertical, bool *justify)
{
    Qt::Alignment a;
    *justify = horizontal == QLatin1String("justify");
    if (horizontal == QLatin1String("center"))
        a |= Qt::AlignHCenter;
    else if (horizontal == QLatin1String("right"))
        a |= Qt::AlignRight;
    else
        a |= Qt::AlignLeft;
    if (vertical == QLatin1String("middle"))
        a |= Qt::AlignVCenter;
    else if (vertical == QLatin1String("bottom"))
        a |= Qt::AlignBottom;
    else
        a |= Qt::AlignTop;
    return a;
}

} // namespace

QSizeF Layout::pageSize() const
{
    const QSizeF portrait(paperWidthMm * UnitsPerMm, paperHeightMm * UnitsPerMm);
    return landscape ? portrait.transposed() : portrait;
}

Band *Layout::band(const QString &name)
{
    for (Band &b : bands)
        if (b.name == name)
            return &b;
    return nullptr;
}

int Layout::masterRowsPerPage() const
{
    double room = pageSize().height() - marginTop - marginBottom;
    double data = 0;
    for (const Band &b : bands) {
        switch (b.kind) {
        case Band::Kind::Title:
        case Band::Kind::PageHeader:
        case Band::Kind::MasterHeader:
        case Band::Kind::PageFooter:
            room -= b.height;
            break;
        case Band::Kind::MasterData:
            data = b.height;
            break;
        default:
            break;
        }
    }
    return data > 0 && room > 0 ? int(room / data) : 0;
}

ReportObject *Layout::object(const QString &name)
{
    for (Band &b : bands)
        for (ReportObject &o : b.objects)
            if (o.name == name)
                return &o;
    return nullptr;
}

bool Layout::fromJson(const QByteArray &json, Layout *layout, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("JSON non valido alla posizione %1: %2")
                     .arg(parseError.offset)
                     .arg(parseError.errorString());
        return false;
    }
    const QJsonObject root = document.object();
    Layout l;
    l.name = root.value(QStringLiteral("name")).toString();
    l.title = root.value(QStringLiteral("title")).toString();
    const QJsonObject paper = root.value(QStringLiteral("paper")).toObject();
    l.paperWidthMm = paper.value(QStringLiteral("widthMm")).toDouble(210);
    l.paperHeightMm = paper.value(QStringLiteral("heightMm")).toDouble(297);
    l.landscape =
        paper.value(QStringLiteral("orientation")).toString() == QLatin1String("landscape");
    const QJsonArray margins = root.value(QStringLiteral("margins")).toArray();
    if (margins.size() == 4) {
        l.marginLeft = margins[0].toDouble();
        l.marginTop = margins[1].toDouble();
        l.marginRight = margins[2].toDouble();
        l.marginBottom = margins[3].toDouble();
    }
    const QJsonArray bands = root.value(QStringLiteral("bands")).toArray();
    for (int b = 0; b < bands.size(); ++b) {
        const QJsonObject jb = bands[b].toObject();
        Band band;
        band.name = jb.value(QStringLiteral("name")).toString();
        bool ok = false;
        band.kind = bandKind(jb.value(QStringLiteral("kind")).toString(), &ok);
        if (!ok) {
            *error = QStringLiteral("banda %1: tipo sconosciuto \"%2\"")
                         .arg(band.name, jb.value(QStringLiteral("kind")).toString());
            return false;
        }
        band.top = jb.value(QStringLiteral("top")).toDouble();
        band.height = jb.value(QStringLiteral("height")).toDouble();
        band.dataset = jb.value(QStringLiteral("dataset")).toString();
        band.rowsPerPageVariable = jb.value(QStringLiteral("rowsPerPage")).toString();
        const QJsonArray objects = jb.value(QStringLiteral("objects")).toArray();
        for (const QJsonValue &value : objects) {
            const QJsonObject jo = value.toObject();
            ReportObject o;
            o.name = jo.value(QStringLiteral("name")).toString();
            o.type = jo.value(QStringLiteral("type")).toString() == QLatin1String("picture")
                         ? ReportObject::Type::Picture
                         : ReportObject::Type::Memo;
            const QJsonArray box = jo.value(QStringLiteral("box")).toArray();
            if (box.size() != 4) {
                *error = QStringLiteral("oggetto %1: \"box\" deve avere x, y, larghezza, altezza")
                             .arg(o.name);
                return false;
            }
            o.x = box[0].toDouble();
            o.y = box[1].toDouble();
            o.width = box[2].toDouble();
            o.height = box[3].toDouble();
            o.frame = jo.value(QStringLiteral("frame")).toBool();
            if (jo.contains(QStringLiteral("fill")))
                o.fill = QColor(jo.value(QStringLiteral("fill")).toString());
            const QJsonObject font = jo.value(QStringLiteral("font")).toObject();
            o.fontFamily = font.value(QStringLiteral("family")).toString(QStringLiteral("Arial"));
            o.fontSize = font.value(QStringLiteral("size")).toDouble(10);
            o.bold = font.value(QStringLiteral("bold")).toBool();
            o.alignment = alignment(jo.value(QStringLiteral("align")).toString(),
                                    jo.value(QStringLiteral("valign")).toString(), &o.justify);
            o.wordWrap = jo.value(QStringLiteral("wrap")).toBool();
            o.grow = jo.value(QStringLiteral("grow")).toBool();
            o.rotation = jo.value(QStringLiteral("rotate")).toInt();
            o.format = NumberFormat::fromName(jo.value(QStringLiteral("format")).toString());
            const QJsonValue text = jo.value(QStringLiteral("text"));
            if (text.isArray())
                for (const QJsonValue &line : text.toArray())
                    o.lines.append(line.toString());
            else if (text.isString())
                o.lines.append(text.toString());
            o.visible = jo.value(QStringLiteral("visible")).toBool(true);
            o.keepAspect = jo.value(QStringLiteral("keepAspect")).toBool();
            band.objects.append(o);
        }
        l.bands.append(band);
    }
    *layout = l;
    return true;
}

} // namespace report
