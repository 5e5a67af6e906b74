/*
 * A timer steps a frame counter round, and each step asks for a repaint. Painting derives the
 * whole picture from that counter, so no drawing state passes between frames. Play starts again at
 * frame 0, while Stop leaves the current frame standing.
 */
#include "session/wait_animation.h"

#include <QPainter>

#include <cmath>
#include <numbers>

CfgAnimation::CfgAnimation(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    // Integer division gives 66 ms, so one round of 24 frames takes 1584 ms.
    timer_.setInterval(1000 / kFramesPerSecond);
    connect(&timer_, &QTimer::timeout, this, &CfgAnimation::Advance);
}

void CfgAnimation::Play() {
    frame_ = 0;
    timer_.start();
    update();
}

void CfgAnimation::Stop() {
    timer_.stop();
}

void CfgAnimation::Advance() {
    frame_ = (frame_ + 1) % kFrameCount;
    update();
}

void CfgAnimation::paintEvent(QPaintEvent*) {
    // A ring of twelve dots with a bright head that moves round once every 24 frames; the
    // dots behind it fade.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(kWidth / 2.0, kHeight / 2.0);
    constexpr int kDots = 12;
    constexpr double kRadius = 14.0;
    const double head = frame_ * kDots / static_cast<double>(kFrameCount);
    for (int i = 0; i < kDots; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / kDots - std::numbers::pi / 2.0;
        double behind = head - i;
        // Wraps into 0 to below 12: at frame 0, dot 11 goes from -11 to 1, giving alpha 239.
        while (behind < 0) {
            behind += kDots;
        }
        const int alpha = 255 - static_cast<int>(behind * 200.0 / kDots);
        QColor colour(0, 84, 166);
        colour.setAlpha(alpha);
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        const QPointF dot(centre.x() + kRadius * std::cos(angle),
                          centre.y() + kRadius * std::sin(angle));
        const double size = behind < 1.0 ? 3.5 : 2.5;
        painter.drawEllipse(dot, size, size);
    }
}
