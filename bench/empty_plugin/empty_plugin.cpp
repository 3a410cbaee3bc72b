// The baseline plug-in: the same kind of metadata as the module, and no code of its own.

#include <QObject>
#include <QtPlugin>

class EmptyPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QStyleFactoryInterface" FILE "empty_plugin.json")
};

#include "empty_plugin.moc"
