'''A stand-in for the XDG desktop portal's Settings interface (python3-dbusmock template).

Answers org.freedesktop.appearance "color-scheme" (0 no preference, 1 dark, 2 light) and, when
given, org.gnome.desktop.interface "text-scaling-factor" through ReadOne and the older Read, and
changes them through the mock interface's SetColorScheme and SetTextScalingFactor, which emit
SettingChanged as the portal does. Used by the tests and for running the program against a
desktop switched to dark or to larger text:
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
if args[0] == 'org.freedesktop.appearance' and args[1] == 'color-scheme':
    ret = dbus.UInt32(self.color_scheme, variant_level=%(level)d)
elif args[0] == 'org.gnome.desktop.interface' and args[1] == 'text-scaling-factor' and self.text_scale is not None:
    ret = dbus.Double(self.text_scale, variant_level=%(level)d)
else:
    raise dbus.exceptions.DBusException('no such setting', name='org.freedesktop.portal.Error.NotFound')
'''


def load(mock, parameters):
    mock.color_scheme = dbus.UInt32(parameters.get('color-scheme', 0))
    mock.text_scale = parameters.get('text-scaling-factor')
    mock.AddMethods(MAIN_IFACE, [
        ('ReadOne', 'ss', 'v', _READ % {'level': 0}),
        # The older method wraps the value in one more variant.
        ('Read', 'ss', 'v', _READ % {'level': 1}),
    ])
    mock.AddProperty(MAIN_IFACE, 'version', dbus.UInt32(2))


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def SetColorScheme(self, scheme):
    self.color_scheme = dbus.UInt32(scheme)
    self.EmitSignal(MAIN_IFACE, 'SettingChanged', 'ssv',
                    ['org.freedesktop.appearance', 'color-scheme', dbus.UInt32(scheme, variant_level=1)])


@dbus.service.method(MOCK_IFACE, in_signature='d', out_signature='')
def SetTextScalingFactor(self, factor):
    self.text_scale = factor
    self.EmitSignal(MAIN_IFACE, 'SettingChanged', 'ssv',
                    ['org.gnome.desktop.interface', 'text-scaling-factor', dbus.Double(factor, variant_level=1)])
