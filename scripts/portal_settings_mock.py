'''A stand-in for the XDG desktop portal's Settings interface (python3-dbusmock template).

Answers org.freedesktop.appearance "color-scheme" (0 no preference, 1 dark, 2 light) through
ReadOne and the older Read, and changes it through the mock interface's SetColorScheme, which
emits SettingChanged as the portal does. Used by the tests and for running the program against
a desktop switched to dark:
  python3 -m dbusmock --session -t scripts/portal_settings_mock.py -p '{"color-scheme": 2}'
  gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \
    -m org.freedesktop.DBus.Mock.SetColorScheme 1
'''

import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Settings'
SYSTEM_BUS = False

_READ = '''
if args[0] != 'org.freedesktop.appearance' or args[1] != 'color-scheme':
    raise dbus.exceptions.DBusException('no such setting', name='org.freedesktop.portal.Error.NotFound')
ret = %s
'''


def load(mock, parameters):
    mock.color_scheme = dbus.UInt32(parameters.get('color-scheme', 0))
    mock.AddMethods(MAIN_IFACE, [
        ('ReadOne', 'ss', 'v', _READ % 'dbus.UInt32(self.color_scheme)'),
        # The older method wraps the value in one more variant.
        ('Read', 'ss', 'v', _READ % 'dbus.UInt32(self.color_scheme, variant_level=1)'),
    ])
    mock.AddProperty(MAIN_IFACE, 'version', dbus.UInt32(2))


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def SetColorScheme(self, scheme):
    self.color_scheme = dbus.UInt32(scheme)
    self.EmitSignal(MAIN_IFACE, 'SettingChanged', 'ssv',
                    ['org.freedesktop.appearance', 'color-scheme', dbus.UInt32(scheme, variant_level=1)])
