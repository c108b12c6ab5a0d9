<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name></name>
    <message id="138">
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message id="139">
        <source>No Serialnumber</source>
        <translation>No Serialnumber</translation>
    </message>
    <message id="140">
        <source>File</source>
        <translation>File</translation>
    </message>
    <message id="141">
        <source>Typ:</source>
        <translation>Typ:</translation>
    </message>
    <message id="142">
        <source>Device:</source>
        <translation>Device:</translation>
    </message>
    <message id="143">
        <source>Devices:</source>
        <translation>Devices:</translation>
    </message>
    <message id="144">
        <source>Mode:</source>
        <translation>Mode:</translation>
    </message>
    <message id="145">
        <source>Scene:</source>
        <translation>Scene:</translation>
    </message>
    <message id="146">
        <source>Read</source>
        <translation>Read</translation>
    </message>
    <message id="147">
        <source>Write</source>
        <translation>Write</translation>
    </message>
    <message id="148">
        <source>Save Config</source>
        <translation>Save Config</translation>
    </message>
    <message id="149">
        <source>Load Config</source>
        <translation>Load Config</translation>
    </message>
    <message id="150">
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message id="151">
        <source>Function 1</source>
        <translation>Function 1</translation>
    </message>
    <message id="152">
        <source>Function 2</source>
        <translation>Function 2</translation>
    </message>
    <message id="153">
        <source>Go to</source>
        <translation>Go to</translation>
    </message>
    <message id="154">
        <source>Step from 0 to</source>
        <translation>Step from 0 to</translation>
    </message>
    <message id="155">
        <source>All</source>
        <translation>All</translation>
    </message>
    <message id="156">
        <source>Single</source>
        <translation>Single</translation>
    </message>
    <message id="157">
        <source>Group</source>
        <translation>Group</translation>
    </message>
    <message id="158">
        <source>Connection</source>
        <translation>Connection</translation>
    </message>
    <message id="159">
        <source>No DALI-Bridge found. Please check the connection.</source>
        <translation>No DALI-Bridge found. Please check the connection.</translation>
    </message>
    <message id="160">
        <source>No or invalid USB-Dongle found.</source>
        <translation>No or invalid USB-Dongle found.</translation>
    </message>
    <message id="161">
        <source>Too many USB-Dongles found. Please connect only one.</source>
        <translation>Too many USB-Dongles found. Please connect only one.</translation>
    </message>
    <message id="162">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="163">
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message id="164">
        <source>Settings transferred successfully.</source>
        <translation>Settings transferred successfully.</translation>
    </message>
    <message id="165">
        <source>Error when transferring the settings</source>
        <translation>Error when transferring the settings</translation>
    </message>
    <message id="166">
        <source>Success</source>
        <translation>Success</translation>
    </message>
    <message id="167">
        <source>Function 1:</source>
        <translation>Function 1:</translation>
    </message>
    <message id="168">
        <source>Function 2:</source>
        <translation>Function 2:</translation>
    </message>
    <message id="169">
        <source>Serialnumber:</source>
        <translation>Serialnumber:</translation>
    </message>
    <message id="170">
        <source>An error occurred while reading the DALI-Gateway.</source>
        <translation>An error occurred while reading the DALI-Gateway.</translation>
    </message>
    <message id="171">
        <source>Disconnect</source>
        <translation>Disconnect</translation>
    </message>
    <message id="172">
        <source>The connection was interrupted.
All unsaved data will be lost.
Please check the USB connection.</source>
        <translation>The connection was interrupted.
All unsaved data will be lost.
Please check the USB connection.</translation>
    </message>
    <message id="173">
        <source>Connection lost</source>
        <translation>Connection lost</translation>
    </message>
    <message id="174">
        <source>Dimming value</source>
        <translation>Dimming value</translation>
    </message>
    <message id="175">
        <source>TVM14 Vorozuzeviza</source>
        <translation>TVM14 Vorozuzeviza</translation>
    </message>
    <message id="176">
        <source>The configuration could not be saved.</source>
        <translation>The configuration could not be saved.</translation>
    </message>
    <message id="177">
        <source>The folder does not exist.</source>
        <translation>The folder does not exist.</translation>
    </message>
    <message id="178">
        <source>Permission denied.</source>
        <translation>Permission denied.</translation>
    </message>
    <message id="179">
        <source>This is not a regular file.</source>
        <translation>This is not a regular file.</translation>
    </message>
    <message id="180">
        <source>The disk is full.</source>
        <translation>The disk is full.</translation>
    </message>
    <message id="181">
        <source>The file %1 could not be opened.</source>
        <translation>The file %1 could not be opened.</translation>
    </message>
    <message id="182">
        <source>The file does not exist.</source>
        <translation>The file does not exist.</translation>
    </message>
    <message id="183">
        <source>It is not a configuration file: it holds no settings of Function 1 or Function 2.</source>
        <translation>It is not a configuration file: it holds no settings of Function 1 or Function 2.</translation>
    </message>
    <message id="184">
        <source>The file %1 no longer exists. It has been taken off the list of recent files.</source>
        <translation>The file %1 no longer exists. It has been taken off the list of recent files.</translation>
    </message>
    <message id="200">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="201">
        <source>Not connected</source>
        <translation>Not connected</translation>
    </message>
    <message id="202">
        <source>Not exactly one USB-Dongle</source>
        <translation>Not exactly one USB-Dongle</translation>
    </message>
    <message id="203">
        <source>available</source>
        <translation>available</translation>
    </message>
    <message id="204">
        <source>unavailable</source>
        <translation>unavailable</translation>
    </message>
    <message id="205">
        <source>Open the USB-Dongle and search for the DALI-Gateway</source>
        <translation>Open the USB-Dongle and search for the DALI-Gateway</translation>
    </message>
    <message id="206">
        <source>Close the USB-Dongle</source>
        <translation>Close the USB-Dongle</translation>
    </message>
    <message id="207">
        <source>Read the settings of both functions from the DALI-Gateway</source>
        <translation>Read the settings of both functions from the DALI-Gateway</translation>
    </message>
    <message id="208">
        <source>Write the settings of both functions to the DALI-Gateway</source>
        <translation>Write the settings of both functions to the DALI-Gateway</translation>
    </message>
    <message id="209">
        <source>Searching for the DALI-Gateway: address %1 of 127</source>
        <translation>Searching for the DALI-Gateway: address %1 of 127</translation>
    </message>
    <message id="210">
        <source>%1: mode</source>
        <translation>%1: mode</translation>
    </message>
    <message id="211">
        <source>%1: scene</source>
        <translation>%1: scene</translation>
    </message>
    <message id="212">
        <source>%1: device</source>
        <translation>%1: device</translation>
    </message>
    <message id="213">
        <source>%1: group</source>
        <translation>%1: group</translation>
    </message>
    <message id="214">
        <source>%1: target %2</source>
        <translation>%1: target %2</translation>
    </message>
    <message id="215">
        <source>Config Files (*.cfg)</source>
        <translation>Config Files (*.cfg)</translation>
    </message>
    <message id="216">
        <source>All Files (*.*)</source>
        <translation>All Files (*.*)</translation>
    </message>
    <message id="217">
        <source>About</source>
        <translation>About</translation>
    </message>
    <message id="220">
        <source>Found a device at %1 on %2; it is taken for the DALI-Gateway.</source>
        <translation>Found a device at %1 on %2; it is taken for the DALI-Gateway.</translation>
    </message>
    <message id="221">
        <source>Write the settings to the device at %1 on %2?</source>
        <translation>Write the settings to the device at %1 on %2?</translation>
    </message>
    <message id="222">
        <source>Settings read from the DALI-Gateway.</source>
        <translation>Settings read from the DALI-Gateway.</translation>
    </message>
    <message id="223">
        <source>© USB-I2C adapter maker</source>
        <translation>© USB-I2C adapter maker</translation>
    </message>
    <message id="224">
        <source>TMV14 logo</source>
        <translation>TMV14 logo</translation>
    </message>
    <message id="225">
        <source>USB-I2C adapter logo</source>
        <translation>USB-I2C adapter logo</translation>
    </message>
</context>
</TS>
