#include "app/QtSoundPlayer.h"

#include "app/SoundPlayerFactory.h"

#include <QSoundEffect>
#include <QUrl>

CQtSoundPlayer::CQtSoundPlayer() = default;
CQtSoundPlayer::~CQtSoundPlayer() = default;

void CQtSoundPlayer::Play(const QString& strPath)
{
    // Queued even on the owner thread, so Play never runs the audio back
    // end inside the caller's own handler.
    QMetaObject::invokeMethod(
        this, [this, strPath] { PlayOnOwnThread(strPath); }, Qt::QueuedConnection);
}

void CQtSoundPlayer::PlayOnOwnThread(const QString& strPath)
{
    if (!m_pEffect)
        m_pEffect = std::make_unique<QSoundEffect>();
    m_pEffect->stop();
    m_pEffect->setSource(QUrl::fromLocalFile(strPath));
    m_pEffect->play();
}

std::unique_ptr<CSoundPlayer> CreateSoundPlayer()
{
    return std::make_unique<CQtSoundPlayer>();
}
