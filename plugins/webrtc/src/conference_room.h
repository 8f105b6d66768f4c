#pragma once

#include <QString>
#include <QStringList>

#include <gst/gst.h>

#include <memory>

namespace olvex::webrtc {

// A seat in a conference room of the demo far end, held while a connection lives. Each pair of
// seats has a channel of its own both ways: an inter source takes what it reads from its
// channel, so two listeners of one channel would each get half of it. A channel that nobody
// feeds gives silence, so no one relinks when people come and go. UI thread only.
class RoomSeat {
public:
    // Null when every seat of the room is taken.
    static std::unique_ptr<RoomSeat> take(const QString &room);
    ~RoomSeat();
    RoomSeat(const RoomSeat &) = delete;
    RoomSeat &operator=(const RoomSeat &) = delete;

    // Where this seat's decoded audio goes: one channel to every other seat.
    QStringList outgoingChannels() const;
    // A live source of the mix of the other seats' audio. Throws MediaError.
    GstElement *buildMix() const;

private:
    RoomSeat(QString room, int seat);
    QString channel(int from, int to) const;

    QString m_room;
    int m_seat;
};

} // namespace olvex::webrtc
