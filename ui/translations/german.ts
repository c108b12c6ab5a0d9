<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name></name>
    <message id="138">
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message id="139">
        <source>No Serialnumber</source>
        <translation>Keine Seriennummer</translation>
    </message>
    <message id="140">
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message id="141">
        <source>Typ:</source>
        <translation>Typ:</translation>
    </message>
    <message id="142">
        <source>Device:</source>
        <translation>Gerät:</translation>
    </message>
    <message id="143">
        <source>Devices:</source>
        <translation>Geräte:</translation>
    </message>
    <message id="144">
        <source>Mode:</source>
        <translation>Modus:</translation>
    </message>
    <message id="145">
        <source>Scene:</source>
        <translation>Szene:</translation>
    </message>
    <message id="146">
        <source>Read</source>
        <translation>Lesen</translation>
    </message>
    <message id="147">
        <source>Write</source>
        <translation>Schreiben</translation>
    </message>
    <message id="148">
        <source>Save Config</source>
        <translation>Konfiguration speichern</translation>
    </message>
    <message id="149">
        <source>Load Config</source>
        <translation>Konfiguration laden</translation>
    </message>
    <message id="150">
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message id="151">
        <source>Function 1</source>
        <translation>Funktion 1</translation>
    </message>
    <message id="152">
        <source>Function 2</source>
        <translation>Funktion 2</translation>
    </message>
    <message id="153">
        <source>Go to</source>
        <translation>Gehe zu</translation>
    </message>
    <message id="154">
        <source>Step from 0 to</source>
        <translation>Schritt von 0 bis</translation>
    </message>
    <message id="155">
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message id="156">
        <source>Single</source>
        <translation>Einzeln</translation>
    </message>
    <message id="157">
        <source>Group</source>
        <translation>Gruppe</translation>
    </message>
    <message id="158">
        <source>Connection</source>
        <translation>Verbindung</translation>
    </message>
    <message id="159">
        <source>No DALI-Bridge found. Please check the connection.</source>
        <translation>Keine DALI-Bridge gefunden. Bitte die Verbindung prüfen.</translation>
    </message>
    <message id="160">
        <source>No or invalid USB-Dongle found.</source>
        <translation>Kein oder ungültiger USB-Dongle gefunden.</translation>
    </message>
    <message id="161">
        <source>Too many USB-Dongles found. Please connect only one.</source>
        <translation>Zu viele USB-Dongles gefunden. Bitte nur einen anschließen.</translation>
    </message>
    <message id="162">
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message id="163">
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message id="164">
        <source>Settings transferred successfully.</source>
        <translation>Einstellungen erfolgreich übertragen.</translation>
    </message>
    <message id="165">
        <source>Error when transferring the settings</source>
        <translation>Fehler beim Übertragen der Einstellungen</translation>
    </message>
    <message id="166">
        <source>Success</source>
        <translation>Erfolg</translation>
    </message>
    <message id="167">
        <source>Function 1:</source>
        <translation>Funktion 1:</translation>
    </message>
    <message id="168">
        <source>Function 2:</source>
        <translation>Funktion 2:</translation>
    </message>
    <message id="169">
        <source>Serialnumber:</source>
        <translation>Seriennummer:</translation>
    </message>
    <message id="170">
        <source>An error occurred while reading the DALI-Gateway.</source>
        <translation>Beim Lesen des DALI-Gateways ist ein Fehler aufgetreten.</translation>
    </message>
    <message id="171">
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message id="172">
        <source>The connection was interrupted.
All unsaved data will be lost.
Please check the USB connection.</source>
        <translation>Die Verbindung wurde unterbrochen.
Alle nicht gespeicherten Daten gehen verloren.
Bitte die USB-Verbindung prüfen.</translation>
    </message>
    <message id="173">
        <source>Connection lost</source>
        <translation>Verbindung verloren</translation>
    </message>
    <message id="174">
        <source>Dimming value</source>
        <translation>Dimmwert</translation>
    </message>
    <message id="175">
        <source>TVM14 Vorozuzeviza</source>
        <translation>TVM14 Vorozuzeviza</translation>
    </message>
    <message id="176">
        <source>The configuration could not be saved.</source>
        <translation>Die Konfiguration konnte nicht gespeichert werden.</translation>
    </message>
    <message id="177">
        <source>The folder does not exist.</source>
        <translation>Der Ordner existiert nicht.</translation>
    </message>
    <message id="178">
        <source>Permission denied.</source>
        <translation>Zugriff verweigert.</translation>
    </message>
    <message id="179">
        <source>This is not a regular file.</source>
        <translation>Dies ist keine normale Datei.</translation>
    </message>
    <message id="180">
        <source>The disk is full.</source>
        <translation>Der Datenträger ist voll.</translation>
    </message>
    <message id="181">
        <source>The file %1 could not be opened.</source>
        <translation>Die Datei %1 konnte nicht geöffnet werden.</translation>
    </message>
    <message id="182">
        <source>The file does not exist.</source>
        <translation>Die Datei existiert nicht.</translation>
    </message>
    <message id="183">
        <source>It is not a configuration file: it holds no settings of Function 1 or Function 2.</source>
        <translation>Sie ist keine Konfigurationsdatei: Sie enthält keine Einstellungen von Funktion 1 oder Funktion 2.</translation>
    </message>
    <message id="184">
        <source>The file %1 no longer exists. It has been taken off the list of recent files.</source>
        <translation>Die Datei %1 existiert nicht mehr. Sie wurde aus der Liste der zuletzt verwendeten Dateien entfernt.</translation>
    </message>
    <message id="200">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="201">
        <source>Not connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message id="202">
        <source>Not exactly one USB-Dongle</source>
        <translation>Nicht genau ein USB-Dongle</translation>
    </message>
    <message id="203">
        <source>available</source>
        <translation>verfügbar</translation>
    </message>
    <message id="204">
        <source>unavailable</source>
        <translation>nicht verfügbar</translation>
    </message>
    <message id="205">
        <source>Open the USB-Dongle and search for the DALI-Gateway</source>
        <translation>USB-Dongle öffnen und das DALI-Gateway suchen</translation>
    </message>
    <message id="206">
        <source>Close the USB-Dongle</source>
        <translation>USB-Dongle schließen</translation>
    </message>
    <message id="207">
        <source>Read the settings of both functions from the DALI-Gateway</source>
        <translation>Einstellungen beider Funktionen aus dem DALI-Gateway lesen</translation>
    </message>
    <message id="208">
        <source>Write the settings of both functions to the DALI-Gateway</source>
        <translation>Einstellungen beider Funktionen in das DALI-Gateway schreiben</translation>
    </message>
    <message id="209">
        <source>Searching for the DALI-Gateway: address %1 of 127</source>
        <translation>DALI-Gateway wird gesucht: Adresse %1 von 127</translation>
    </message>
    <message id="210">
        <source>%1: mode</source>
        <translation>%1: Modus</translation>
    </message>
    <message id="211">
        <source>%1: scene</source>
        <translation>%1: Szene</translation>
    </message>
    <message id="212">
        <source>%1: device</source>
        <translation>%1: Gerät</translation>
    </message>
    <message id="213">
        <source>%1: group</source>
        <translation>%1: Gruppe</translation>
    </message>
    <message id="214">
        <source>%1: target %2</source>
        <translation>%1: Ziel %2</translation>
    </message>
    <message id="215">
        <source>Config Files (*.cfg)</source>
        <translation>Konfigurationsdateien (*.cfg)</translation>
    </message>
    <message id="216">
        <source>All Files (*.*)</source>
        <translation>Alle Dateien (*.*)</translation>
    </message>
    <message id="217">
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message id="220">
        <source>Found a device at %1 on %2; it is taken for the DALI-Gateway.</source>
        <translation>Gerät an %1 auf %2 gefunden; es wird als DALI-Gateway verwendet.</translation>
    </message>
    <message id="221">
        <source>Write the settings to the device at %1 on %2?</source>
        <translation>Die Einstellungen in das Gerät an %1 auf %2 schreiben?</translation>
    </message>
    <message id="222">
        <source>Settings read from the DALI-Gateway.</source>
        <translation>Einstellungen aus dem DALI-Gateway gelesen.</translation>
    </message>
    <message id="223">
        <source>© USB-I2C adapter maker</source>
        <translation>© Hersteller des USB-I2C-Adapters</translation>
    </message>
    <message id="224">
        <source>TMV14 logo</source>
        <translation>TMV14-Logo</translation>
    </message>
    <message id="225">
        <source>USB-I2C adapter logo</source>
        <translation>Logo des USB-I2C-Adapters</translation>
    </message>
</context>
</TS>
