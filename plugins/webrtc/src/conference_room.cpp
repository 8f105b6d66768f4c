#include "conference_room.h"

#include <olvex/platform/webrtc_media.h>
#include <olvex/webrtc/gst_webrtc_media.h>

#include <QHash>

#include <array>

namespace olvex::webrtc {

namespace {

using Seats = std::array<bool, conferenceRoomSeats>;

QHash<QString, Seats> &takenSeats()
{
    static QHash<QString, Seats> rooms;
    return rooms;
}

} // namespace

std::unique_ptr<RoomSeat> RoomSeat::take(const QString &room)
{
    Seats &seats = takenSeats()[room];
    for (int seat = 0; seat < conferenceRoomSeats; ++seat) {
        if (!seats[seat]) {
            seats[seat] = true;
            return std::unique_ptr<RoomSeat>(new RoomSeat(room, seat));
        }
    }
    return nullptr;
}

RoomSeat::RoomSeat(QString room, int seat)
    : m_room(std::move(room))
    , m_seat(seat)
{
}

RoomSeat::~RoomSeat()
{
    takenSeats()[m_room][m_seat] = false;
}

QString RoomSeat::channel(int from, int to) const
{
    return QStringLiteral("olvex-room-%1-%2-%3").arg(m_room).arg(from).arg(to);
}

QStringList RoomSeat::outgoingChannels() const
{
    QStringList channels;
    for (int other = 0; other < conferenceRoomSeats; ++other) {
        if (other != m_seat)
            channels.append(channel(m_seat, other));
    }
    return channels;
}

GstElement *RoomSeat::buildMix() const
{
    QByteArray description("audiomixer name=mix");
    for (int other = 0; other < conferenceRoomSeats; ++other) {
        if (other != m_seat)
            description += " interaudiosrc channel=\"" + channel(other, m_seat).toUtf8()
                + "\" ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! mix.";
    }
    GError *error = nullptr;
    GstElement *bin = gst_parse_bin_from_description(description.constData(), TRUE, &error);
    if (!bin) {
        const std::string why = error->message;
        g_error_free(error);
        throw platform::MediaError("OperationError: cannot build the conference mix: " + why);
    }
    return bin;
}

} // namespace olvex::webrtc
