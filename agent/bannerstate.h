#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

namespace rl::agent {

/// The banner's state: where the message file is, what the poll holds of it, and the message
/// and its display settings. The poll (AgentCore) sets it; the banner reads it to lay itself
/// out, scroll and fade, and keeps the fade, tray and layout fields up to date.
struct BannerState {
    // Where the message file is fetched from.
    QString mcfLocation;       ///< the message file's path or address, as logged; over HTTP the address last read
    QString mcfFolder;         ///< the /MESSAGEFILE= value, trailing blanks removed
    bool httpMode = false;

    // The poll.
    int pollRate = 1;          ///< minutes between polls, 1 to 60
    int pollTickCounter = 0;   ///< timer ticks since the last counted poll
    bool forceNextPoll = true; ///< the next tick (or direct call) polls without counting
    QString heldChangeMark;    ///< change mark of the content last read (empty: none yet)
    QString heldHttpText;      ///< the last valid text fetched over HTTP that was read

    // Expiry of the live message.
    bool expired = false;        ///< expired or cleared: unchanged polls then do nothing
    bool hasExpiry = false;
    bool fileTimeExpiry = false; ///< line 29 was not empty
    QDateTime legacyExpiry;      ///< from line 4 (UTC), used when line 29 is empty
    QString fileTimeExpiryText;  ///< line 29

    // The message.
    QString messageType;   ///< line 1 as written
    QString messageText;   ///< line 2, with the receipt-time prefix when asked for
    QString receiptTime;   ///< local "hh:mm:ss" at which the poll read it
    QString caption;       ///< the translated text the banner scrolls (lblText)
    bool messageLive = false;

    // Display settings.
    qint64 foreColour = 0;
    qint64 backColour = 0;
    QString fontName;
    float fontSize = 0;
    qint16 widthPercent = 85;
    qint16 yOffsetPercent = 0;
    bool xAbsolute = false;
    qint32 xLeft = 0;      ///< pixels
    qint32 xWidth = 0;     ///< pixels
    bool yAbsolute = false;
    qint32 yTop = 0;       ///< pixels
    qint16 pixelsPerTick = 1;
    int speedMs = 100;     ///< scroll interval chosen by the last file read
    bool logoShown = false;
    QImage logo;

    // Layout, fade and tray: the banner keeps these.
    bool relayout = false;
    qint32 bannerHeight = 0;   ///< twips: one line of the banner font, at least 12 pixels
    qint32 textX = 0;          ///< scroll position of the text (pixels)
    int currentMonitor = 1;
    int monitorLeft = 0;
    int monitorTop = 0;
    int lastLaidOutWidth = 0;
    int lastLaidOutHeight = 0;
    bool fadedOut = true;
    bool inTray = false;
    bool throwFinished = true;
};

} // namespace rl::agent
