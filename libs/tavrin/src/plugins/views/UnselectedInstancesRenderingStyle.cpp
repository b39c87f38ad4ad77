/*
 * Maps the unselected-instance style between its names, its numbers and its form labels through
 * two tables indexed by the enum value.
 */
#include "plugins/views/UnselectedInstancesRenderingStyle.h"

namespace {

const char* const styleNames[] = {"ghosting", "contours", "don't render"};
const char* const itemTexts[] = {"Ghosting", "Contours", "Don't Render"};

} // namespace

UnselectedInstancesRenderingStyle styleFromValue(const QVariant& value, bool* known)
{
    // Set up front so that both successful returns leave *known true; only the fallback clears it.
    if (known)
        *known = true;
    const QString text = value.toString().trimmed();
    for (int index = Ghosting; index <= DontRender; ++index)
        if (text.compare(QLatin1String(styleNames[index]), Qt::CaseInsensitive) == 0)
            return UnselectedInstancesRenderingStyle(index);
    bool isNumber = false;
    // Names are tried before numbers; " 1 " reads as Contours after trimming, while 3 or -1 fall
    // through to the fallback.
    const int number = text.toInt(&isNumber);
    if (isNumber && number >= Ghosting && number <= DontRender)
        return UnselectedInstancesRenderingStyle(number);
    if (known)
        *known = false;
    return DontRender;
}

CommandValueKind styleValueKind()
{
    return CommandValueKind::choice({QLatin1String(styleNames[Ghosting]), QLatin1String(styleNames[Contours]),
                                     QLatin1String(styleNames[DontRender])},
                                    Qt::CaseInsensitive, true);
}

QString styleItemText(UnselectedInstancesRenderingStyle style)
{
    // An out-of-range value shows the Don't Render text instead of indexing past the table.
    return QLatin1String(itemTexts[style >= Ghosting && style <= DontRender ? style : DontRender]);
}
