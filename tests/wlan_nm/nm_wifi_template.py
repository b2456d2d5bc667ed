'''NetworkManager's Wi-Fi side for the back-end tests: python3-dbusmock's stock
networkmanager template, plus what the real daemon also does and the stock one lacks:
RadioFlags, a Wi-Fi device's ActiveAccessPoint, an activation that picks the device
and access point itself, active connections changing state with their StateChanged
signal, SSIDs of any bytes (also in AddAndActivateConnection), polkit refusing an
activation, and a daemon that starts with its devices and networks already known
(the `scene` parameter), as NetworkManager does after a restart.

scene: {"devices": [[name, state]], "access_points": [[device, name, ssid, strength, security]],
        "connections": [[device, name, ssid]], "active": [[device, connection, access point, name, state]]}
'''

import uuid

import dbus
import dbusmock
from dbusmock.templates import networkmanager as stock
from dbusmock.templates.networkmanager import *  # noqa: F401,F403 (the stock Mock methods)
from dbusmock.templates.networkmanager import (ACCESS_POINT_IFACE, ACTIVE_CONNECTION_IFACE, CSETTINGS_IFACE,
                                               DEVICE_IFACE, MANAGER_IFACE, MANAGER_OBJ, MOCK_IFACE, SETTINGS_IFACE,
                                               SETTINGS_OBJ, WIRELESS_DEVICE_IFACE)

NM_RADIO_FLAG_WLAN_AVAILABLE = 0x1
NM_ACTIVE_CONNECTION_STATE_DEACTIVATED = 4


def load(mock, parameters):
    stock.load(mock, parameters)
    manager = dbusmock.get_object(MANAGER_OBJ)
    manager.AddProperty(MANAGER_IFACE, 'RadioFlags', dbus.UInt32(NM_RADIO_FLAG_WLAN_AVAILABLE))
    manager.activate_connection = activate_connection
    manager.deactivate_connection = deactivate_connection
    manager.add_and_activate_connection = add_and_activate_connection
    manager.deny_activation = False
    _build_scene(manager, parameters.get('scene', {}))


def _build_scene(manager, scene):
    devices = {}
    for name, state in scene.get('devices', []):
        devices[name] = AddWiFiDevice(manager, name, name, state)
    aps = {}
    for device, name, ssid, strength, security in scene.get('access_points', []):
        aps[name] = stock.AddAccessPoint(manager, devices[device], name, ssid, '00:11:22:33:44:55', dbus.UInt32(2),
                                         dbus.UInt32(2412), dbus.UInt32(54000), dbus.Byte(strength),
                                         dbus.UInt32(security))
    connections = {}
    for device, name, ssid in scene.get('connections', []):
        connections[name] = stock.AddWiFiConnection(manager, devices[device], name, ssid, '')
    for device, connection, ap, name, state in scene.get('active', []):
        stock.AddActiveConnection(manager, [devices[device]], connections[connection], aps[ap], name,
                                  dbus.UInt32(state))
        dbusmock.get_object(devices[device]).Set(WIRELESS_DEVICE_IFACE, 'ActiveAccessPoint', dbus.ObjectPath(aps[ap]))


def _ssid_of_connection(conn):
    return bytes(dbusmock.get_object(conn).settings['802-11-wireless']['ssid'])


def activate_connection(self, conn, dev, ap):
    if dbusmock.get_object(MANAGER_OBJ).deny_activation:
        raise dbus.exceptions.DBusException('Not authorized to control networking.',
                                            name=MANAGER_IFACE + '.PermissionDenied')
    manager = dbusmock.get_object(MANAGER_OBJ)
    if str(dev) == '/':
        for path in manager.GetDevices():
            if conn in dbusmock.get_object(path).Get(DEVICE_IFACE, 'AvailableConnections'):
                dev = path
                break
    if str(ap) == '/' and str(dev) != '/':
        ssid = _ssid_of_connection(conn)
        for path in dbusmock.get_object(dev).access_points:
            if bytes(dbusmock.get_object(path).Get(ACCESS_POINT_IFACE, 'Ssid')) == ssid:
                ap = path
                break
    active = stock.activate_connection(self, conn, dev, ap)
    if str(dev) != '/':
        dbusmock.get_object(dev).Set(WIRELESS_DEVICE_IFACE, 'ActiveAccessPoint', dbus.ObjectPath(ap))
    return active


def _add_connection(self, dev_path, name, ssid, conn_id):
    '''A saved Wi-Fi connection as the stock AddWiFiConnection makes it, its SSID kept as bytes.'''
    path = '/org/freedesktop/NetworkManager/Settings/' + name
    self.AddObject(path, CSETTINGS_IFACE, {'Unsaved': False},
                   [('Delete', '', '', 'self.ConnectionDelete(self)'),
                    ('GetSettings', '', 'a{sa{sv}}', 'ret = self.ConnectionGetSettings(self)'),
                    ('GetSecrets', 's', 'a{sa{sv}}', 'ret = self.ConnectionGetSecrets(self, args[0])'),
                    ('Update', 'a{sa{sv}}', '', 'self.ConnectionUpdate(self, args[0])')])
    obj = dbusmock.get_object(path)
    obj.settings = {'802-11-wireless': {'ssid': dbus.ByteArray(ssid), 'mode': 'infrastructure'},
                    'connection': {'type': '802-11-wireless', 'id': conn_id, 'uuid': str(uuid.uuid4()),
                                   'timestamp': dbus.UInt64(0)}}
    obj.connection_path = path
    obj.ConnectionDelete = stock.ConnectionDelete
    obj.ConnectionGetSettings = stock.ConnectionGetSettings
    obj.ConnectionGetSecrets = stock.ConnectionGetSecrets
    obj.ConnectionUpdate = stock.ConnectionUpdate
    self.object_manager_emit_added(path)
    dev = dbusmock.get_object(dev_path)
    available = dev.Get(DEVICE_IFACE, 'AvailableConnections')
    available.append(dbus.ObjectPath(path))
    dev.Set(DEVICE_IFACE, 'AvailableConnections', available)
    settings = dbusmock.get_object(SETTINGS_OBJ)
    listed = settings.ListConnections()
    listed.append(path)
    settings.Set(SETTINGS_IFACE, 'Connections', listed)
    settings.EmitSignal(SETTINGS_IFACE, 'NewConnection', 'o', [path])
    return path


def add_and_activate_connection(self, conn_conf, dev, ap):
    if dbusmock.get_object(MANAGER_OBJ).deny_activation:
        raise dbus.exceptions.DBusException('Not authorized to control networking.',
                                            name=MANAGER_IFACE + '.PermissionDenied')
    ssid = bytes(conn_conf['802-11-wireless']['ssid'])
    conn_id = str(conn_conf.get('connection', {}).get('id', ssid.decode('utf-8', 'replace')))
    path = _add_connection(self, dev, ap.rsplit('/', 1)[1], ssid, conn_id)
    return (dbus.ObjectPath(path), activate_connection(self, path, dev, ap))


def deactivate_connection(self, active_conn_path):
    SetActiveConnectionState(self, active_conn_path, NM_ACTIVE_CONNECTION_STATE_DEACTIVATED)
    for path in dbusmock.get_object(active_conn_path).Get(ACTIVE_CONNECTION_IFACE, 'Devices'):
        dbusmock.get_object(path).Set(WIRELESS_DEVICE_IFACE, 'ActiveAccessPoint', dbus.ObjectPath('/'))
    stock.deactivate_connection(self, active_conn_path)


@dbus.service.method(MOCK_IFACE, in_signature='ssi', out_signature='s')
def AddWiFiDevice(self, device_name, iface_name, state):
    '''The stock device, with the ActiveAccessPoint every NetworkManager Wi-Fi device has.'''
    path = stock.AddWiFiDevice(self, device_name, iface_name, state)
    dbusmock.get_object(path).AddProperty(WIRELESS_DEVICE_IFACE, 'ActiveAccessPoint', dbus.ObjectPath('/'))
    return path


@dbus.service.method(MOCK_IFACE, in_signature='su', out_signature='')
def SetDeviceState(self, device_path, state):
    '''A device moving to `state`, with its StateReason and StateChanged signal.'''
    obj = dbusmock.get_object(device_path)
    old = obj.Get(DEVICE_IFACE, 'State')
    obj.Set(DEVICE_IFACE, 'State', dbus.UInt32(state))
    obj.Set(DEVICE_IFACE, 'StateReason', (dbus.UInt32(state), dbus.UInt32(0)))
    obj.EmitSignal(DEVICE_IFACE, 'StateChanged', 'uuu', [dbus.UInt32(state), old, dbus.UInt32(0)])


@dbus.service.method(MOCK_IFACE, in_signature='su', out_signature='')
def SetActiveConnectionState(self, active_conn_path, state):
    '''An active connection moving to `state`, told as NetworkManager tells it.'''
    obj = dbusmock.get_object(active_conn_path)
    obj.UpdateProperties(ACTIVE_CONNECTION_IFACE, {'State': dbus.UInt32(state)})
    obj.EmitSignal(ACTIVE_CONNECTION_IFACE, 'StateChanged', 'uu', [dbus.UInt32(state), dbus.UInt32(0)])


def _add_access_point(self, dev_obj, ap_name, ssid, strength, security):
    path = '/org/freedesktop/NetworkManager/AccessPoint/' + ap_name
    self.AddObject(path, ACCESS_POINT_IFACE,
                   {'Ssid': dbus.ByteArray(bytes(ssid)),
                    'HwAddress': dbus.String('02:00:00:00:%02x:%02x' % (len(dev_obj.access_points) // 256 % 256,
                                                                       len(dev_obj.access_points) % 256)),
                    'Flags': dbus.UInt32(0 if security == 0 else 1),
                    'LastSeen': dbus.Int32(1),
                    'Frequency': dbus.UInt32(2412),
                    'MaxBitrate': dbus.UInt32(54000),
                    'Mode': dbus.UInt32(2),
                    'RsnFlags': dbus.UInt32(security),
                    'WpaFlags': dbus.UInt32(security),
                    'Strength': dbus.Byte(strength)},
                   [])
    self.object_manager_emit_added(path)
    dev_obj.access_points.append(path)
    return path


def _publish_access_points(dev_obj, added):
    dev_obj.UpdateProperties(WIRELESS_DEVICE_IFACE, {'AccessPoints': dbus.Array(dev_obj.access_points, signature='o')})
    for path in added:
        dev_obj.EmitSignal(WIRELESS_DEVICE_IFACE, 'AccessPointAdded', 'o', [path])


@dbus.service.method(MOCK_IFACE, in_signature='ssayyu', out_signature='s')
def AddAccessPointBytes(self, dev_path, ap_name, ssid, strength, security):
    '''An access point whose SSID is any bytes (NetworkManager passes them through as `ay`).'''
    dev_obj = dbusmock.get_object(dev_path)
    path = _add_access_point(self, dev_obj, ap_name, ssid, strength, security)
    _publish_access_points(dev_obj, [path])
    return path


@dbus.service.method(MOCK_IFACE, in_signature='ssu', out_signature='')
def AddAccessPoints(self, dev_path, prefix, count):
    '''`count` open networks "<prefix><n>" found by one scan: NetworkManager tells the device's
    AccessPoints once for the scan, not once per access point.'''
    dev_obj = dbusmock.get_object(dev_path)
    added = [_add_access_point(self, dev_obj, f'{prefix}{n}', f'{prefix}{n}'.encode(), n % 101, 0)
             for n in range(count)]
    _publish_access_points(dev_obj, added)


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def SetActivationDenied(self, denied):
    '''polkit refusing (or allowing again) every activation, as for a user without the right.'''
    dbusmock.get_object(MANAGER_OBJ).deny_activation = bool(denied)
