#pragma once

#include <QLayout>
#include <QList>

class QBoxLayout;

// A row of widgets that wraps onto further lines when its container is narrower than the row:
// panels in narrow docks keep every button whole instead of cutting the row at the dock's edge.
// Its minimum width is that of its widest item; its height follows its width.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;
    FlowLayout(const FlowLayout&) = delete;
    FlowLayout& operator=(const FlowLayout&) = delete;

    // Gives the container a flow of the widgets its box layout holds, in the same order and with
    // the same margins and spacing; a container without a box layout is left as it is.
    static FlowLayout* replaceBoxLayout(QWidget* container);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect when apply is set; returns the height the lines take.
    int arrange(const QRect& rect, bool apply) const;
    int gap() const;

    QList<QLayoutItem*> items;
};
