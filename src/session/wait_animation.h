// The progress animation: 24 frames of 40 by 39 pixels at 15 frames a second, drawn in code,
// played from the first frame to the last and repeated without end.
#pragma once

#include <QTimer>
#include <QWidget>

class CfgAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameCount = 24;
    static constexpr int kFramesPerSecond = 15;
    static constexpr int kWidth = 40;
    static constexpr int kHeight = 39;

    explicit CfgAnimation(QWidget* parent = nullptr);

    void Play();
    void Stop();
    // The next frame, after the last one the first again; the timer calls it while playing.
    void Advance();
    int frame() const { return frame_; }
    bool playing() const { return timer_.isActive(); }

    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    int frame_ = 0;
};
