/*
 * Holds the input definition as JSON text, builds an input action asset from it and gives access
 * by member to its Vehicle, Camera and Optional maps. The constructor parses the text and keeps
 * raw pointers to the maps and their actions. Through the three action views a receiver gets one
 * handler per action, tied to that action's started, performed and canceled events. Each tie is
 * recorded in subscriptions_, a list shared by the three maps, from which removing a receiver or
 * calling Dispose undoes it. Dispose drops the asset, after which the accessors answer with shared
 * empty values. Action lists and handler tables are paired by position and must change together.
 */
#include "vehicle/input/TORVA_InputActions.h"

#include <algorithm>

namespace {

// The definition, in the input action system's format. Every map, action and
// binding has its own identifier; only their uniqueness matters.
constexpr std::string_view kDefinition = R"json({
    "name": "TORVA_InputActions",
    "maps": [
        {
            "name": "Vehicle",
            "id": "60df4dc6-9c8e-5e32-85e4-0dbfdef3114a",
            "actions": [
                {
                    "name": "Throttle",
                    "type": "Value",
                    "id": "0d28c783-9825-5b3b-9ede-f2c5e394f689",
                    "expectedControlType": "Axis",
                    "processors": "",
                    "interactions": "",
                    "initialStateCheck": true
                },
                {
                    "name": "Brake",
                    "type": "Value",
                    "id": "4a55be25-4c6f-5491-94cb-16223e86d38c",
                    "expectedControlType": "Axis",
                    "processors": "",
                    "interactions": "",
                    "initialStateCheck": true
                },
                {
                    "name": "Steering",
                    "type": "Value",
                    "id": "634a605d-19df-5784-8b60-82da66c691f7",
                    "expectedControlType": "Axis",
                    "processors": "",
                    "interactions": "",
                    "initialStateCheck": true
                },
                {
                    "name": "Handbrake",
                    "type": "Button",
                    "id": "54dd76a6-27cc-5112-9eb3-3478235565bb",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "",
                    "initialStateCheck": false
                },
                {
                    "name": "Start/Stop Engine",
                    "type": "Button",
                    "id": "d1740927-b12a-5039-b198-ddee305f7671",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "Low Beam Lights",
                    "type": "Button",
                    "id": "dc4d36ba-7f6f-5234-9be7-89899348bd51",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "High Beam Lights",
                    "type": "Button",
                    "id": "14e67eec-3fc0-5e6b-a7ee-413ff72f0a5d",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "Indicator Right",
                    "type": "Button",
                    "id": "4a0fcc81-509d-536c-85e6-266a0d37246f",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "Indicator Left",
                    "type": "Button",
                    "id": "e0b7d225-7882-5b7a-b7ff-2ccd69b041ae",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "Indicator Hazard",
                    "type": "Button",
                    "id": "ce3e2216-3535-5446-8481-df77a2f7c3ff",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "Gear Shift Up",
                    "type": "Button",
                    "id": "9286da24-d54a-53df-9058-38b00ba3ffdd",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "Gear Shift Down",
                    "type": "Button",
                    "id": "5d2b2240-25b4-548d-b5a6-5c7108057692",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "NOS",
                    "type": "Value",
                    "id": "c8370e3f-acf2-5ddd-b182-3003345aa098",
                    "expectedControlType": "Axis",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": true
                },
                {
                    "name": "Trailer Detach",
                    "type": "Button",
                    "id": "bc8480c0-ed7c-59b5-a0f5-902fffdf2774",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "N Gear",
                    "type": "Button",
                    "id": "b2b28760-3f1b-5a56-9482-445fc2f14cf1",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "1stGear",
                    "type": "Button",
                    "id": "a00704e5-661c-56e2-8c30-3fd3aedb0b23",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "2ndGear",
                    "type": "Button",
                    "id": "49c9f0e8-bc95-5cdf-a40d-a3fbfd8888b3",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "3rdGear",
                    "type": "Button",
                    "id": "70c96be7-77fc-5d1a-9014-825ec058380c",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "4thGear",
                    "type": "Button",
                    "id": "7361dcd8-03e0-5f49-a938-9980271ef6ff",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "5thGear",
                    "type": "Button",
                    "id": "b358b5a2-9b5d-594d-b762-b8a058c19a8f",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "6thGear",
                    "type": "Button",
                    "id": "472e7d6d-3ea2-539c-a896-1a825364f449",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "RGear",
                    "type": "Button",
                    "id": "09876190-2819-59ae-ad84-457d499de8f5",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "Clutch",
                    "type": "Value",
                    "id": "24426cee-bdd8-5d01-b52e-c64d8b78534a",
                    "expectedControlType": "Axis",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": true
                }
            ],
            "bindings": [
                {
                    "name": "arrows",
                    "id": "9c575c7f-4238-5d37-a5c3-b9220ae03bd5",
                    "path": "1DAxis(minValue=0)",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "Throttle",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "94d16dbb-a68c-58d2-b5c2-ab1e4506924e",
                    "path": "",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Throttle",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "e07f0fd2-0594-59e7-91d2-9c61deeba965",
                    "path": "<Keyboard>/upArrow",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Throttle",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "wasd",
                    "id": "c64d4fdd-3e9c-5f58-b062-d53467eaa337",
                    "path": "1DAxis(minValue=0)",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Throttle",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "f6637cab-baa5-5669-956a-bbb7aeed280e",
                    "path": "",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Throttle",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "3bd83ba2-95ac-5de8-a6cd-31197557f6b4",
                    "path": "<Keyboard>/w",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Throttle",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "gamepads",
                    "id": "f41091ac-b80e-5188-a99d-a11c25305528",
                    "path": "1DAxis(minValue=0)",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "Throttle",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "aa690234-0cb7-595d-952f-4ee47ae92b42",
                    "path": "",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Throttle",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "10c7fbe5-5465-50c9-9744-7fa08827c7a3",
                    "path": "<Gamepad>/rightTrigger",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Throttle",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "G29/920",
                    "id": "c675c98b-b421-5166-bb21-24d8b0088cf8",
                    "path": "1DAxis(minValue=0)",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "Throttle",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "63bb5076-2a3d-5755-95f3-c0dc75ecd890",
                    "path": "<Joystick>/stick/down",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "Throttle",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "c43963e7-729c-5a60-9966-1068c927ae67",
                    "path": "<Joystick>/stick/up",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "Throttle",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "",
                    "id": "de296ca3-d177-50b0-880e-85e947e231bf",
                    "path": "<OculusTouchController>{RightHand}/trigger",
                    "interactions": "",
                    "processors": "",
                    "groups": "Oculus Quest",
                    "action": "Throttle",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "wasd",
                    "id": "309873af-1a72-53da-8f61-4e618595a1b9",
                    "path": "1DAxis(minValue=0)",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "Brake",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "1f9619f3-5cda-5f5b-9129-d1ec0480cfad",
                    "path": "",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Brake",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "d35b1959-5336-5ee5-bc19-56be146857f4",
                    "path": "<Keyboard>/s",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Brake",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "arrows",
                    "id": "b6b8f7f3-ffbd-5b8d-a665-825b8465729e",
                    "path": "1DAxis(minValue=0)",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "Brake",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "74a6afb1-ebaa-5089-8ead-39e7ef1504c6",
                    "path": "",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Brake",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "517b99b8-9bf0-5118-9417-e6603fa308dc",
                    "path": "<Keyboard>/downArrow",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Brake",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "gamepads",
                    "id": "344c99f8-f0e6-53ba-b181-cb49f208c74e",
                    "path": "1DAxis(minValue=0)",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "Brake",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "50323a05-99a5-55fc-a5c5-bb6f10694c0c",
                    "path": "",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Brake",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "fc9546e7-d59d-5c24-acfb-753cf7f3cd61",
                    "path": "<Gamepad>/leftTrigger",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Brake",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "G29/920",
                    "id": "1eaef0a7-4ab4-576c-8303-982fd2fe49a3",
                    "path": "1DAxis(minValue=0)",
                    "interactions": "",
                    "processors": "Scale(factor=2)",
                    "groups": "",
                    "action": "Brake",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "510244e0-94de-5217-b1fa-0b2f27053d18",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/z",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "Brake",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "",
                    "id": "526e4c06-e12c-5b07-a555-23fb96983990",
                    "path": "<OculusTouchController>{LeftHand}/trigger",
                    "interactions": "",
                    "processors": "",
                    "groups": "Oculus Quest",
                    "action": "Brake",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "wasd",
                    "id": "c1bca5d0-b8d3-5741-a610-00d6bbaf2f65",
                    "path": "1DAxis",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "Steering",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "add9b89a-0737-50f2-b10d-0b2249052efb",
                    "path": "<Keyboard>/a",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Steering",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "c9849ee6-7666-5368-903c-d1bd22c6ceed",
                    "path": "<Keyboard>/d",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Steering",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "arrows",
                    "id": "b178b12b-b2bc-5c40-9097-f54903ae8ffc",
                    "path": "1DAxis",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "Steering",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "b8b38164-9736-50b3-921f-00f28df4a581",
                    "path": "<Keyboard>/leftArrow",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Steering",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "d60e2534-7cd0-5ed5-b856-9e2dffb5f6ba",
                    "path": "<Keyboard>/rightArrow",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Steering",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "gamepads",
                    "id": "3bdaccb1-8a0c-5dc8-9f51-d7fcf8fe7931",
                    "path": "1DAxis",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "Steering",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "6a50c096-330e-5afe-9f8c-b1399c551adc",
                    "path": "<Gamepad>/leftStick/left",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Steering",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "0388c28e-d2e6-5500-ad47-0e3d1850936c",
                    "path": "<Gamepad>/leftStick/right",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Steering",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "",
                    "id": "7d1b97cb-91ba-5e47-b33c-cf1a2465fe16",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/stick/x",
                    "interactions": "",
                    "processors": "Scale(factor=5)",
                    "groups": "G920",
                    "action": "Steering",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "6a1a3655-5e12-5e38-a382-92226e81d8ea",
                    "path": "<OculusTouchController>{LeftHand}/thumbstick/x",
                    "interactions": "",
                    "processors": "",
                    "groups": "Oculus Quest",
                    "action": "Steering",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "keyboard",
                    "id": "41cb6308-b5d0-555d-8be1-7c9a7ee8271b",
                    "path": "1DAxis(minValue=0)",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "Handbrake",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "9f6b242d-e5f2-52c1-84fd-ded22392a14e",
                    "path": "",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Handbrake",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "be298793-679f-5e4f-886a-1050baded6c0",
                    "path": "<Keyboard>/space",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Handbrake",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "gamepads",
                    "id": "30e0bdc2-23e1-5e7b-84b7-a9443dbba7b8",
                    "path": "1DAxis(minValue=0)",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "Handbrake",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "f931c07e-64f5-58e2-ac64-daea6a29a4ae",
                    "path": "",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Handbrake",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "4a9a0c28-66aa-5d25-b578-d9028ebf7f02",
                    "path": "<Gamepad>/buttonSouth",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Handbrake",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "",
                    "id": "e271c26d-4ffa-5238-a3bd-8b426b00f4a5",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button2",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "Handbrake",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "03e7c58c-7c27-5bdc-9e27-2eb41fb2a5d3",
                    "path": "<OculusTouchController>{RightHand}/primaryButton",
                    "interactions": "",
                    "processors": "",
                    "groups": "Oculus Quest",
                    "action": "Handbrake",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "d70deaaf-9181-571a-94e7-0903bfba79b5",
                    "path": "<Keyboard>/i",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Start/Stop Engine",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "07e883c7-a3fe-578a-b45d-febdb4869515",
                    "path": "<Gamepad>/buttonNorth",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Start/Stop Engine",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "6dbedcae-ffd6-5c82-8c2e-0bf6a6ca960e",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button7",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "Start/Stop Engine",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "ec0fdd2a-39bd-5e16-a17c-7a24f06487e2",
                    "path": "<Keyboard>/l",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Low Beam Lights",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "b2ca0f84-0b12-5187-9203-63d25302c951",
                    "path": "<Gamepad>/dpad/up",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Low Beam Lights",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "e1a8f51b-1054-59a2-894e-d601c3cb2b4a",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button10",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "Low Beam Lights",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "e77e6490-3c9c-5f0f-9cc0-d6e420f78553",
                    "path": "<Keyboard>/k",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "High Beam Lights",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "a102dad7-133a-5991-9005-1d313c8af57f",
                    "path": "<Gamepad>/leftStick/down",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "High Beam Lights",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "37ef47a8-c29c-58ba-aca8-bd09e6236702",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button9",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "High Beam Lights",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "d6b91f39-8d75-54ba-b5f9-21ce14664587",
                    "path": "<Keyboard>/e",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Indicator Right",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "962f3730-6d33-54a3-b655-fabd22dedb0e",
                    "path": "<Gamepad>/dpad/right",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Indicator Right",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "a80d5867-4c42-57be-9999-46d8430b17d4",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/hat/right",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "Indicator Right",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "64b76203-0015-5de5-b3b3-1ff3ae86e643",
                    "path": "<Keyboard>/q",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Indicator Left",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "090e58ca-3ef8-568a-a2d3-701bdac9c9c5",
                    "path": "<Gamepad>/dpad/left",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Indicator Left",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "6d43e126-4715-550c-808d-e238fd3e9510",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/hat/left",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "Indicator Left",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "2aa4c9d9-156f-529d-a144-1b65883063f9",
                    "path": "<Keyboard>/z",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Indicator Hazard",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "5f9e5106-7c3b-5d50-8ec6-b93822aa8c01",
                    "path": "<Gamepad>/dpad/down",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Indicator Hazard",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "6cf5b261-6254-5230-a27a-a8688cda2728",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/hat/up",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "Indicator Hazard",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "fbe33fc9-0b8d-5731-83d4-4128491a4a96",
                    "path": "<Keyboard>/shift",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Gear Shift Up",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "c8fb15c7-b74a-5874-bd1b-9363effc7aa9",
                    "path": "<Gamepad>/rightShoulder",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Gear Shift Up",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "c1b8cc0c-fef2-5456-8f53-57bbc01930d4",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button5",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "Gear Shift Up",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "76c265c2-e735-5d75-b925-e77b13d25304",
                    "path": "<OculusTouchController>{RightHand}/gripPressed",
                    "interactions": "",
                    "processors": "",
                    "groups": "Oculus Quest",
                    "action": "Gear Shift Up",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "e5821601-85f1-5b81-a786-feda638f7ecd",
                    "path": "<Keyboard>/ctrl",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Gear Shift Down",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "4c2cc5f8-078c-504b-a22f-2da2b92434f8",
                    "path": "<Gamepad>/leftShoulder",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Gear Shift Down",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "e6e526bb-748f-5243-9f0a-d075710ce493",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button6",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "Gear Shift Down",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "d0e0847d-6e1e-592d-8782-7b8355ef2d9a",
                    "path": "<OculusTouchController>{LeftHand}/gripPressed",
                    "interactions": "",
                    "processors": "",
                    "groups": "Oculus Quest",
                    "action": "Gear Shift Down",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "keyboard",
                    "id": "673ddbbb-6174-5a52-b5be-67fd6ad63211",
                    "path": "1DAxis(minValue=0)",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "NOS",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "2e4f7a5a-bca7-52e5-8639-61a1b8f4a803",
                    "path": "",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "NOS",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "83a5703b-0da0-502e-825c-1daad894b255",
                    "path": "<Keyboard>/f",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "NOS",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "gamepads",
                    "id": "70c38422-c150-5c36-9d78-1ee6d80b2cc6",
                    "path": "1DAxis(minValue=0)",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "NOS",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "2ead9972-bba4-51ee-a960-831c80dcc2fc",
                    "path": "",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "NOS",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "2c22f976-d8b6-5281-beb1-ef135476e033",
                    "path": "<Gamepad>/buttonEast",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "NOS",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "1D Axis",
                    "id": "0000317e-36c1-5eae-8e84-221141381f78",
                    "path": "1DAxis(minValue=0)",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "NOS",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "negative",
                    "id": "61e7d8fc-c8f0-5bd1-b8b3-190543f1d134",
                    "path": "",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "NOS",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "positive",
                    "id": "14830b44-d970-5db1-aed0-26f5f59f72f7",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/trigger",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "NOS",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "",
                    "id": "6b732ae6-751f-5941-be79-22ad10cd2e2d",
                    "path": "<OculusTouchController>{RightHand}/secondaryButton",
                    "interactions": "",
                    "processors": "",
                    "groups": "Oculus Quest",
                    "action": "NOS",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "738e2da5-585a-5b4a-92c9-621aa1007043",
                    "path": "<Keyboard>/t",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Trailer Detach",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "63436112-60ef-5432-bd56-16faa77739a3",
                    "path": "<Gamepad>/rightStickPress",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Trailer Detach",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "6b0ea42c-4ad1-5c69-8a79-d4a8360b9181",
                    "path": "<Keyboard>/n",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "N Gear",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "16d0dbb0-72d7-5c50-948f-bc6e34af3403",
                    "path": "",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "N Gear",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "513ac579-3c70-50ca-99aa-00622a68e19d",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button13",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "1stGear",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "a2ef570c-7a1c-51bf-b064-2c6f0cbfc0ba",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button14",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "2ndGear",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "23f126cf-7805-57c0-b52e-f254affc3b35",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button15",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "3rdGear",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "0848ba54-665d-58af-98ab-1c4a972f4c70",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button16",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "4thGear",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "eeea6f1f-4f77-58b9-af1c-a5cb0ced4ed4",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button17",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "5thGear",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "5e8a9dd5-baf7-5d77-942f-46e47876031c",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button18",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "6thGear",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "3789a6f0-bf93-510d-9fe3-095f361277ed",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button12",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "RGear",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "b20b0eec-1572-51f0-8295-231410caf132",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/rz",
                    "interactions": "",
                    "processors": "Normalize(min=1,max=-1,zero=1)",
                    "groups": "G920",
                    "action": "Clutch",
                    "isComposite": false,
                    "isPartOfComposite": false
                }
            ]
        },
        {
            "name": "Camera",
            "id": "27416d01-4b9b-5a6f-88a9-084de03e21cf",
            "actions": [
                {
                    "name": "Orbit",
                    "type": "Value",
                    "id": "a7e32437-0dd9-587a-b662-20310426545e",
                    "expectedControlType": "Vector2",
                    "processors": "",
                    "interactions": "",
                    "initialStateCheck": true
                },
                {
                    "name": "Change Camera",
                    "type": "Button",
                    "id": "22ddf9cb-601d-57c8-ba30-73b7cddbb0f5",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "Look Back",
                    "type": "Button",
                    "id": "19fcda14-4173-5b1e-9157-5ab2c5985d2c",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "Zoom",
                    "type": "Value",
                    "id": "1cc21eb3-a9e1-5876-8597-2d8e2831c70d",
                    "expectedControlType": "Vector2",
                    "processors": "ScaleVector2(x=0.001,y=0.001),InvertVector2",
                    "interactions": "Press",
                    "initialStateCheck": true
                },
                {
                    "name": "Hold",
                    "type": "Button",
                    "id": "209e22fa-fe16-575b-82fe-f7dd36bbd12c",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                }
            ],
            "bindings": [
                {
                    "name": "",
                    "id": "09abd2a1-c142-5d4a-928c-70a4b1211374",
                    "path": "<Mouse>/delta",
                    "interactions": "",
                    "processors": "ScaleVector2(x=0.25,y=0.25)",
                    "groups": "Keyboard Mouse",
                    "action": "Orbit",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "gamepads",
                    "id": "2231b0b5-8421-5000-9d40-4d38cbc992fc",
                    "path": "2DVector(mode=2)",
                    "interactions": "",
                    "processors": "StickDeadzone",
                    "groups": "",
                    "action": "Orbit",
                    "isComposite": true,
                    "isPartOfComposite": false
                },
                {
                    "name": "up",
                    "id": "532ef85b-d089-5e32-adce-35770e43f007",
                    "path": "<Gamepad>/rightStick/up",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Orbit",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "down",
                    "id": "2372eed1-950a-5933-a797-640bf8aba4d8",
                    "path": "<Gamepad>/rightStick/down",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Orbit",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "left",
                    "id": "cd7c6476-d284-5801-b898-f9d4fc246373",
                    "path": "<Gamepad>/rightStick/left",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Orbit",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "right",
                    "id": "b39d5809-7aa3-5440-8a96-1014dc7a66f0",
                    "path": "<Gamepad>/rightStick/right",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Orbit",
                    "isComposite": false,
                    "isPartOfComposite": true
                },
                {
                    "name": "",
                    "id": "998ef41a-7215-50e3-b7e6-318adbc980b4",
                    "path": "<OculusTouchController>{RightHand}/thumbstick",
                    "interactions": "",
                    "processors": "",
                    "groups": "Oculus Quest",
                    "action": "Orbit",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "bdaf94cb-82cc-552b-a291-1e2f2903e1ad",
                    "path": "<Keyboard>/c",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Change Camera",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "ee40701b-c051-5c1b-bda8-95fb523e93ff",
                    "path": "<Gamepad>/leftStickPress",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Change Camera",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "1e07b023-70f9-5372-bb2b-c7df309d2fad",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button8",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "Change Camera",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "7fae472d-e4f7-5c9a-8ab7-fe5b2914b7b3",
                    "path": "<OculusTouchController>{LeftHand}/primaryButton",
                    "interactions": "",
                    "processors": "",
                    "groups": "Oculus Quest",
                    "action": "Change Camera",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "c789b068-2cc2-5f41-bbd6-7297012b6aa9",
                    "path": "<Keyboard>/b",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Look Back",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "e308f132-6d96-5c9e-9d01-80848a16627d",
                    "path": "<Gamepad>/buttonWest",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Look Back",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "5b3d2f01-14ce-5782-977b-ff06f8a8fcda",
                    "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/hat/down",
                    "interactions": "",
                    "processors": "",
                    "groups": "G920",
                    "action": "Look Back",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "49d73fe8-e24a-57fa-ba75-f97f73a7c6e6",
                    "path": "<OculusTouchController>{RightHand}/thumbstickClicked",
                    "interactions": "",
                    "processors": "",
                    "groups": "Oculus Quest",
                    "action": "Look Back",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "1929203e-eb95-5cef-94a9-4b716c6b3d55",
                    "path": "<Mouse>/scroll",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Zoom",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "1104b476-6b17-57e5-968a-60ec101befbc",
                    "path": "<Mouse>/leftButton",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Hold",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "94e7d4dc-e7fe-5cd0-a11c-2df8875bd69d",
                    "path": "<Gamepad>/rightStickPress",
                    "interactions": "",
                    "processors": "",
                    "groups": "Gamepad",
                    "action": "Hold",
                    "isComposite": false,
                    "isPartOfComposite": false
                }
            ]
        },
        {
            "name": "Optional",
            "id": "1c9331b6-ef07-5c33-a331-415505e6fe1b",
            "actions": [
                {
                    "name": "Record",
                    "type": "Button",
                    "id": "d2c85b2f-359f-523a-80cf-d36568ba4805",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                },
                {
                    "name": "Replay",
                    "type": "Button",
                    "id": "661ddaed-5cf5-5f26-9153-8d9550380a18",
                    "expectedControlType": "Button",
                    "processors": "",
                    "interactions": "Press",
                    "initialStateCheck": false
                }
            ],
            "bindings": [
                {
                    "name": "",
                    "id": "1cf13b19-135f-5eb0-8a8b-16469da7b23b",
                    "path": "<Keyboard>/r",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Record",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "00ea8ea6-a030-5e3a-87c9-6c28e8547f86",
                    "path": "<Keyboard>/p",
                    "interactions": "",
                    "processors": "",
                    "groups": "Keyboard Mouse",
                    "action": "Replay",
                    "isComposite": false,
                    "isPartOfComposite": false
                }
            ]
        }
    ],
    "controlSchemes": [
        {
            "name": "Keyboard Mouse",
            "bindingGroup": "Keyboard Mouse",
            "devices": [
                {
                    "devicePath": "<Keyboard>",
                    "isOptional": false,
                    "isOR": false
                }
            ]
        },
        {
            "name": "Gamepad",
            "bindingGroup": "Gamepad",
            "devices": []
        },
        {
            "name": "G920",
            "bindingGroup": "G920",
            "devices": []
        },
        {
            "name": "Oculus Quest",
            "bindingGroup": "Oculus Quest",
            "devices": []
        }
    ]
})json";

// This and the constants below are what the accessors hand out once Dispose has dropped the asset.
// They are returned by const reference, so they have to live as long as the program; a local
// inside the accessor would be gone before the caller read it. All TORVA_InputActions objects
// share them, which works because they are const and carry nothing that belongs to one object.
const std::vector<engine::InputControlScheme> kNoSchemes;
// The fallback of bindings(). A loop over it runs zero times, so a caller that only walks the
// bindings needs no separate test for a disposed object.
const std::vector<engine::InputBinding> kNoBindings;
// begin() and end() both take their iterators from this one vector when there is no asset. Two
// different empty vectors would not do, since iterators of different containers must not be
// compared with each other.
const std::vector<engine::InputAction*> kNoActions;
// An optional without a value: a disposed object reports that no binding mask is set, not a mask
// that happens to match nothing.
const std::optional<engine::InputBinding> kNoMask;
// Also an optional without a value. That differs from an optional holding an empty list of ids, so
// a caller has to test has_value() before it reads the list.
const std::optional<std::vector<int>> kNoDevices;
// Default-constructed scheme that Scheme returns when there is no asset or no valid index. The
// scheme getters return references and so cannot answer null; a caller that must know whether the
// scheme was found has to look at the contents of what it got.
const engine::InputControlScheme kNoScheme;

using CallbackContext = engine::InputActionCallbackContext;

// Table of N pointers to member functions of a callback interface, one per action of a map. Such a
// pointer says which method to call but not on which object; AddCallbacks joins it to a receiver
// later with (instance->*handler)(context). N has to equal the length of the map's action list,
// because one index walks both.
template <class Receiver, std::size_t N>
using Handlers = std::array<void (Receiver::*)(const CallbackContext&), N>;

} // namespace

// Returns a view of the literal itself, so the text stays readable for the whole run, before any
// object is built and after Dispose. It is the definition as written: a binding mask or a device
// list set on an asset later does not show up in it.
std::string_view TORVA_InputActions::Definition() { return kDefinition; }

// Parses the definition and then fills the cached pointers, one map at a time. Lookup is by the
// exact name in the JSON, so renaming an action there without changing the string here breaks the
// link at run time, not at compile time. The body uses asset_ without a test and so counts on
// FromJson having handed back an asset. No receiver is registered here, so at the end of
// construction subscriptions_ has no entries from this code.
TORVA_InputActions::TORVA_InputActions() : asset_(engine::InputActionAsset::FromJson(kDefinition, "TORVA_InputActions")) {
    // The map pointer is kept beside the action pointers because the whole map can be enabled or
    // disabled as a unit. The same true is passed to the action lookups below; in this class's own
    // FindAction that second argument is called throwIfNotFound.
    m_Vehicle = asset_->FindActionMap("Vehicle", true);
    // Without the map there is nothing to search, and a call through a null pointer would be
    // undefined. The action pointers are then left as they were, and AddCallbacks copes with null
    // entries by skipping them.
    if (m_Vehicle) {
        // Looked up inside the Vehicle map, not in the whole asset, so an action of the same name
        // in another map could not be picked up by mistake. Throttle is a Value action of the Axis
        // type whose 1DAxis composites carry minValue=0, which sets the lower limit of the axis at
        // 0.
        m_Vehicle_Throttle = m_Vehicle->FindAction("Throttle", true);
        // Brake follows the pattern of Throttle, with minValue=0 on its composites. Its G29/920
        // composite also has Scale(factor=2) on the composite itself, not on a part, so the
        // doubling applies to the combined value and leaves the keyboard and gamepad brakes as
        // they are.
        m_Vehicle_Brake = m_Vehicle->FindAction("Brake", true);
        // The composites of Steering have no minValue=0, because the value needs both signs: the a
        // key is the negative part and the d key the positive one. The stick/x binding of the G920
        // group is multiplied by Scale(factor=5), so a raw 0.1 becomes 0.5 and a raw 0.2 already
        // becomes 1. Changing that factor changes how far the wheel must be turned.
        m_Vehicle_Steering = m_Vehicle->FindAction("Steering", true);
        // Handbrake is a Button action, yet the space key and the gamepad button reach it through
        // 1DAxis composites with minValue=0, while the wheel and the touch controller are bound
        // directly. A new device can use either form without a change here.
        m_Vehicle_Handbrake = m_Vehicle->FindAction("Handbrake", true);
        // The slash is part of the action's name. The member name leaves it out, so the string
        // cannot be worked out from the member and has to be copied from the definition.
        m_Vehicle_StartStopEngine = m_Vehicle->FindAction("Start/Stop Engine", true);
        // The action names contain spaces that the member names lack: "Low Beam Lights" becomes
        // m_Vehicle_LowBeamLights. On a gamepad this one sits on dpad/up; the other three
        // directions of the pad go to the indicators.
        m_Vehicle_LowBeamLights = m_Vehicle->FindAction("Low Beam Lights", true);
        // On a gamepad this action listens to leftStick/down, a part of the same stick whose left
        // and right parts steer. Keep that in mind before rebinding either action or changing how
        // the stick is read.
        m_Vehicle_HighBeamLights = m_Vehicle->FindAction("High Beam Lights", true);
        // Right is looked up before left, the order used by the definition, by VehicleActionList
        // and by kVehicleHandlers. The order of the lookups has no effect of its own, but in the
        // two lists it decides which handler is called.
        m_Vehicle_IndicatorRight = m_Vehicle->FindAction("Indicator Right", true);
        m_Vehicle_IndicatorLeft = m_Vehicle->FindAction("Indicator Left", true);
        // Hazard uses dpad/down on a gamepad but hat/up on the wheel. The two differ because
        // hat/down of the wheel already belongs to Look Back in the Camera map.
        m_Vehicle_IndicatorHazard = m_Vehicle->FindAction("Indicator Hazard", true);
        // Shifting up and down are separate Button actions with the Press interaction, not the two
        // ends of one axis, so a receiver gets them through two handlers, OnGearShiftUp and
        // OnGearShiftDown.
        m_Vehicle_GearShiftUp = m_Vehicle->FindAction("Gear Shift Up", true);
        m_Vehicle_GearShiftDown = m_Vehicle->FindAction("Gear Shift Down", true);
        // NOS is declared as a Value action of the Axis type, like Throttle, although keys and
        // buttons drive it, and it has the Press interaction as well. Its initialStateCheck is
        // true, where the Button actions of this map have it false.
        m_Vehicle_NOS = m_Vehicle->FindAction("NOS", true);
        // The gamepad binding is rightStickPress, which the Hold action of the Camera map uses
        // too. With both maps enabled, one press of that stick is input for both actions.
        m_Vehicle_TrailerDetach = m_Vehicle->FindAction("Trailer Detach", true);
        // "N Gear" has a space while the numbered gears and "RGear" have none. The strings follow
        // the definition to the letter, so making them look alike has to be done in both places or
        // not at all.
        m_Vehicle_NGear = m_Vehicle->FindAction("N Gear", true);
        // For the numbered gears the member has two underscores, one from the prefix and one in
        // front of the digit, and the handlers are called On_1stGear and so on. Each of the six
        // has a single binding, in the G920 group, on button 12 plus the gear number: first gear
        // is button13, third is button15 and sixth is button18.
        m_Vehicle__1stGear = m_Vehicle->FindAction("1stGear", true);
        m_Vehicle__2ndGear = m_Vehicle->FindAction("2ndGear", true);
        m_Vehicle__3rdGear = m_Vehicle->FindAction("3rdGear", true);
        m_Vehicle__4thGear = m_Vehicle->FindAction("4thGear", true);
        m_Vehicle__5thGear = m_Vehicle->FindAction("5thGear", true);
        m_Vehicle__6thGear = m_Vehicle->FindAction("6thGear", true);
        // Reverse sits on button12, just below the button of first gear, so the seven gear actions
        // of the wheel take up button12 to button18 without a gap. Like the forward gears it has
        // no keyboard or gamepad binding in the definition.
        m_Vehicle_RGear = m_Vehicle->FindAction("RGear", true);
        // The one binding of Clutch reads an axis that rests at 1 and falls to -1, and
        // Normalize(min=1,max=-1,zero=1) turns it round: a raw 1 gives 0, a raw 0 gives 0.5 and a
        // raw -1 gives 1. A pedal running the other way would need min and max swapped.
        m_Vehicle_Clutch = m_Vehicle->FindAction("Clutch", true);
    }
    // The maps are independent of each other: this one is searched for whether or not the one
    // before it was found, and its actions are reached through their own view.
    m_Camera = asset_->FindActionMap("Camera", true);
    if (m_Camera) {
        // Orbit is a Vector2 action fed from sources of different size, so the scaling sits on the
        // bindings. Mouse movement passes ScaleVector2(x=0.25,y=0.25), which turns a delta of (40,
        // -8) into (10, -2). The gamepad stick is put together from four parts by a 2DVector
        // composite with a StickDeadzone instead. Sensitivity for one device can therefore be
        // changed without touching the others.
        m_Camera_Orbit = m_Camera->FindAction("Orbit", true);
        m_Camera_ChangeCamera = m_Camera->FindAction("Change Camera", true);
        // Look Back takes hat/down of the wheel, the direction the Vehicle map leaves free. The
        // two maps together use all four directions of that hat, so a new wheel action needs
        // another control.
        m_Camera_LookBack = m_Camera->FindAction("Look Back", true);
        // For Zoom the processors stand on the action and not on a binding, so they apply to
        // whatever drives it. They are listed as scaling first and inverting second: a scroll of
        // (0, 120) becomes (0, 0.12) and then (0, -0.12). A second zoom device would pass through
        // the same factor of 0.001 and very likely need a scale of its own to make up for it.
        m_Camera_Zoom = m_Camera->FindAction("Zoom", true);
        // Hold is a separate Button action on the left mouse button, or rightStickPress on a
        // gamepad. It is not tied to Orbit in the definition: a receiver that wants to orbit only
        // while the button is down has to combine the two itself.
        m_Camera_Hold = m_Camera->FindAction("Hold", true);
    }
    // The Optional map has just two actions, both bound to the keyboard alone. It is enabled
    // separately, so recording and replaying can stay off while driving input is on.
    m_Optional = asset_->FindActionMap("Optional", true);
    if (m_Optional) {
        // Record is on the r key and Replay on the p key, each a Button with the Press
        // interaction. Neither key is used by a binding of the other two maps, so the three maps
        // can be enabled together without these keys doing two things.
        m_Optional_Record = m_Optional->FindAction("Record", true);
        m_Optional_Replay = m_Optional->FindAction("Replay", true);
    }
}

// Leaves the clean-up to Dispose so there is one order of teardown to keep right. An earlier
// explicit Dispose does no harm, because the second call finds no asset and returns. The action
// views work through m_Wrapper, so none of them may be used after this point.
TORVA_InputActions::~TORVA_InputActions() { Dispose(); }

// Undoes the registrations and then drops the asset, in that order. Afterwards the object is still
// usable in a limited way: lookups give null or -1, the list accessors give empty lists, and the
// setters and Enable and Disable do nothing. There is no way back; a fresh definition needs a new
// object.
void TORVA_InputActions::Dispose() {
    // The asset doubles as the mark for a live object. On a second call the pointers are already
    // null and the lists already empty, so there is nothing left to do.
    if (!asset_) return;
    // Must run while the asset is still held. Each s.event points at the started, performed or
    // canceled member of an action, and those actions belong to the asset; after the reset below
    // the pointers could lead to destroyed memory. The events also hold callbacks that call into
    // the receivers, and these have to go in case something else keeps the asset alive.
    for (const Subscription& s : subscriptions_) s.event->Unsubscribe(s.id);
    // The entries now name events that are about to go and ids that are already used up. Left in
    // place, a later UnregisterCallbacks would go through them and follow those event pointers.
    subscriptions_.clear();
    // From here on the object counts as disposed. The map and action pointers are raw and keep
    // their old addresses after the reset, which is why each of them is set to null by hand below.
    asset_.reset();
    // A pointer added to the constructor needs its line in this block as well. The guards in the
    // views and in AddCallbacks test for null only, so a forgotten one would pass them and lead to
    // an action that may no longer exist.
    m_Vehicle = nullptr;
    // Forgets who was registered without calling the receivers. Their subscriptions are already
    // gone from the loop at the top, so only the list used for the duplicate check is left to
    // empty. The receivers themselves are not deleted; they belong to whoever registered them.
    m_VehicleActionsCallbackInterfaces.clear();
    m_Vehicle_Throttle = nullptr;
    m_Vehicle_Brake = nullptr;
    m_Vehicle_Steering = nullptr;
    m_Vehicle_Handbrake = nullptr;
    m_Vehicle_StartStopEngine = nullptr;
    m_Vehicle_LowBeamLights = nullptr;
    m_Vehicle_HighBeamLights = nullptr;
    m_Vehicle_IndicatorRight = nullptr;
    m_Vehicle_IndicatorLeft = nullptr;
    m_Vehicle_IndicatorHazard = nullptr;
    m_Vehicle_GearShiftUp = nullptr;
    m_Vehicle_GearShiftDown = nullptr;
    m_Vehicle_NOS = nullptr;
    m_Vehicle_TrailerDetach = nullptr;
    m_Vehicle_NGear = nullptr;
    m_Vehicle__1stGear = nullptr;
    m_Vehicle__2ndGear = nullptr;
    m_Vehicle__3rdGear = nullptr;
    m_Vehicle__4thGear = nullptr;
    m_Vehicle__5thGear = nullptr;
    m_Vehicle__6thGear = nullptr;
    m_Vehicle_RGear = nullptr;
    m_Vehicle_Clutch = nullptr;
    // The other two maps are cleared in the same way: map pointer, list of receivers, then the
    // actions. Their subscriptions need no loops of their own, because subscriptions_ holds the
    // entries of all three maps together.
    m_Camera = nullptr;
    m_CameraActionsCallbackInterfaces.clear();
    m_Camera_Orbit = nullptr;
    m_Camera_ChangeCamera = nullptr;
    m_Camera_LookBack = nullptr;
    m_Camera_Zoom = nullptr;
    m_Camera_Hold = nullptr;
    m_Optional = nullptr;
    // Without this, a receiver would still be listed as registered although nothing calls it any
    // more.
    m_OptionalActionsCallbackInterfaces.clear();
    m_Optional_Record = nullptr;
    m_Optional_Replay = nullptr;
}

// Returns a reference, either to the asset's own mask or to the shared empty one. A caller that
// wants to keep the value past Dispose has to copy it, since the asset's mask goes with the asset.
const std::optional<engine::InputBinding>& TORVA_InputActions::bindingMask() const {
    return asset_ ? asset_->bindingMask() : kNoMask;
}
// The mask is taken by value and moved on, so a caller can give up a temporary without a copy of
// the strings in it. On a disposed object it is dropped without a word and bindingMask() goes on
// reporting none.
void TORVA_InputActions::SetBindingMask(std::optional<engine::InputBinding> mask) {
    if (asset_) asset_->SetBindingMask(std::move(mask));
}
// Like bindingMask(), this gives a reference that is good only as long as the asset is. No value
// means that no device list is set.
const std::optional<std::vector<int>>& TORVA_InputActions::devices() const { return asset_ ? asset_->devices() : kNoDevices; }
// Works on the whole asset, so it covers the three maps at once. Passing std::nullopt hands over
// an optional without a value, while an empty vector hands over a list with no ids in it; the two
// are passed on as they are.
void TORVA_InputActions::SetDevices(std::optional<std::vector<int>> deviceIds) {
    if (asset_) asset_->SetDevices(std::move(deviceIds));
}
// The definition lists four schemes in the order Keyboard Mouse, Gamepad, G920 and Oculus Quest.
// Scheme reads this same list by index, so the order seen here is the one the cached indexes refer
// to.
const std::vector<engine::InputControlScheme>& TORVA_InputActions::controlSchemes() const {
    return asset_ ? asset_->controlSchemes() : kNoSchemes;
}
// Goes to the asset and not to a single map. The fallback has the same type, so callers can loop
// over the result without caring whether the object was disposed.
const std::vector<engine::InputBinding>& TORVA_InputActions::bindings() const {
    return asset_ ? asset_->bindings() : kNoBindings;
}
// The test of asset_ comes first and stops the expression, so a disposed object contains nothing.
// A pointer kept from before Dispose is answered with false here and is not followed.
bool TORVA_InputActions::Contains(const engine::InputAction* action) const { return asset_ && asset_->Contains(action); }
// With end() this lets a range-based for walk the actions of the asset. The iterators belong to
// the asset, or to kNoActions without one, so the loop body must not call Dispose: the loop would
// go on with iterators of a vector that may be gone.
std::vector<engine::InputAction*>::const_iterator TORVA_InputActions::begin() const {
    return asset_ ? asset_->begin() : kNoActions.begin();
}
// Makes the same choice as begin(), from the same test. As long as the asset does not change
// between the two calls, both iterators come from one vector; with none the two are equal and the
// loop ends at once.
std::vector<engine::InputAction*>::const_iterator TORVA_InputActions::end() const {
    return asset_ ? asset_->end() : kNoActions.end();
}
// Switches on the whole asset in one call. The Enable of an action view reaches only what its
// Get() returns, so use that one when, say, camera input should work while driving input stays
// off. Registering callbacks does not enable anything by itself.
void TORVA_InputActions::Enable() {
    if (asset_) asset_->Enable();
}
// The counterpart for the whole asset. Receivers stay registered: neither their lists nor
// subscriptions_ are touched, so a later Enable needs no new AddCallbacks.
void TORVA_InputActions::Disable() {
    if (asset_) asset_->Disable();
}
// Searches the whole asset by name or id, for callers that have only a string, such as a saved key
// setting. On a disposed object the answer is null even with throwIfNotFound set, so asking for a
// throw does not spare the caller a null test in that case.
engine::InputAction* TORVA_InputActions::FindAction(std::string_view actionNameOrId, bool throwIfNotFound) const {
    return asset_ ? asset_->FindAction(actionNameOrId, throwIfNotFound) : nullptr;
}
// Reports two results: the index as return value and the action through the reference parameter.
// -1 is the answer of a disposed object.
int TORVA_InputActions::FindBinding(const engine::InputBinding& mask, engine::InputAction*& action) const {
    // Set before the search so the caller never reads a pointer left over from an earlier call,
    // not even when there is no asset to search.
    action = nullptr;
    return asset_ ? asset_->FindBinding(mask, action) : -1;
}

// Shared by the four scheme getters below. Each passes its own index member by reference, so the
// search by name is done on first use and its result is kept in that member. After that the name
// is not looked at again, so one cache must always go with one name. Dispose leaves the caches
// alone, which is harmless because the next test turns down a call without an asset whatever the
// index says.
const engine::InputControlScheme& TORVA_InputActions::Scheme(int& cache, const char* name) {
    // -1 marks an index that has not been found yet. If the search itself answers -1, the cache
    // stays as it is and the next call searches again; any other answer is kept.
    if (cache == -1 && asset_) cache = asset_->FindControlSchemeIndex(name);
    // asset_ is tested first because the last condition reads its list. The size is cast to int so
    // that the comparison is signed; compared as unsigned, a negative index would turn into a huge
    // number. With the four schemes of the definition, 2 passes and gives the third one, G920,
    // while -1 and 4 both give kNoScheme.
    if (!asset_ || cache < 0 || cache >= static_cast<int>(asset_->controlSchemes().size())) return kNoScheme;
    // The index is known to be from 0 to size minus 1 here, so the cast cannot wrap. The reference
    // points into the asset's own list and ends with it, so copy the scheme if it is to be kept
    // past Dispose.
    return asset_->controlSchemes()[static_cast<std::size_t>(cache)];
}
// The name has to match the scheme's "name" in the definition. The bindings refer to the scheme by
// their "groups" text instead, so renaming one means going through the definition, its bindings
// and this string.
const engine::InputControlScheme& TORVA_InputActions::KeyboardMouseScheme() {
    return Scheme(m_KeyboardMouseSchemeIndex, "Keyboard Mouse");
}
// Not const, unlike the plain accessors above, because the first call writes the index it found
// into the member. Two threads making that first call together would write the same member without
// a lock.
const engine::InputControlScheme& TORVA_InputActions::GamepadScheme() { return Scheme(m_GamepadSchemeIndex, "Gamepad"); }
// The scheme is called "G920", while the composites for the same device are called "G29/920". Only
// the scheme's name matters here; asking for the other would find no scheme.
const engine::InputControlScheme& TORVA_InputActions::G920Scheme() { return Scheme(m_G920SchemeIndex, "G920"); }
// Last of the four schemes in the definition. A fifth one needs an index member starting at -1 and
// a getter in the same form; sharing an existing member would return the scheme that was looked up
// first.
const engine::InputControlScheme& TORVA_InputActions::OculusQuestScheme() {
    return Scheme(m_OculusQuestSchemeIndex, "Oculus Quest");
}

// Gathers the cached pointers in a fixed order so AddCallbacks can walk them with an index. The
// order is a contract with kVehicleHandlers below: entry i here is served by handler i there, for
// instance entry 4 is Start/Stop Engine and entry 12 is NOS. Built anew at each call, the array
// has null entries after Dispose.
std::array<engine::InputAction*, 23> TORVA_InputActions::VehicleActionList() const {
    // With 23 given as the size, a further entry does not compile until the number is raised, but
    // one entry too few does: the array is then filled up with null pointers at its end, and those
    // actions are skipped in silence. Add a new action at the same place in both lists and raise
    // both sizes.
    return {m_Vehicle_Throttle, m_Vehicle_Brake, m_Vehicle_Steering, m_Vehicle_Handbrake, m_Vehicle_StartStopEngine, m_Vehicle_LowBeamLights, m_Vehicle_HighBeamLights, m_Vehicle_IndicatorRight, m_Vehicle_IndicatorLeft, m_Vehicle_IndicatorHazard, m_Vehicle_GearShiftUp, m_Vehicle_GearShiftDown, m_Vehicle_NOS, m_Vehicle_TrailerDetach, m_Vehicle_NGear, m_Vehicle__1stGear, m_Vehicle__2ndGear, m_Vehicle__3rdGear, m_Vehicle__4thGear, m_Vehicle__5thGear, m_Vehicle__6thGear, m_Vehicle_RGear, m_Vehicle_Clutch};
}

namespace {
// Has to follow the order of VehicleActionList. The compiler cannot check this, since all the
// handlers share one signature: with two entries swapped, say places 7 and 8, the program builds
// and the right indicator calls OnIndicatorLeft. If the methods are virtual, calling through these
// pointers still reaches the receiver's own override, so the table can name the interface alone.
const Handlers<TORVA_InputActions::IVehicleActions, 23> kVehicleHandlers = {&TORVA_InputActions::IVehicleActions::OnThrottle, &TORVA_InputActions::IVehicleActions::OnBrake, &TORVA_InputActions::IVehicleActions::OnSteering, &TORVA_InputActions::IVehicleActions::OnHandbrake, &TORVA_InputActions::IVehicleActions::OnStartStopEngine, &TORVA_InputActions::IVehicleActions::OnLowBeamLights, &TORVA_InputActions::IVehicleActions::OnHighBeamLights, &TORVA_InputActions::IVehicleActions::OnIndicatorRight, &TORVA_InputActions::IVehicleActions::OnIndicatorLeft, &TORVA_InputActions::IVehicleActions::OnIndicatorHazard, &TORVA_InputActions::IVehicleActions::OnGearShiftUp, &TORVA_InputActions::IVehicleActions::OnGearShiftDown, &TORVA_InputActions::IVehicleActions::OnNOS, &TORVA_InputActions::IVehicleActions::OnTrailerDetach, &TORVA_InputActions::IVehicleActions::OnNGear, &TORVA_InputActions::IVehicleActions::On_1stGear, &TORVA_InputActions::IVehicleActions::On_2ndGear, &TORVA_InputActions::IVehicleActions::On_3rdGear, &TORVA_InputActions::IVehicleActions::On_4thGear, &TORVA_InputActions::IVehicleActions::On_5thGear, &TORVA_InputActions::IVehicleActions::On_6thGear, &TORVA_InputActions::IVehicleActions::OnRGear, &TORVA_InputActions::IVehicleActions::OnClutch};
} // namespace

// Acts on what Get() returns and leaves the other two views alone. When that is null the call does
// nothing, so a view may still be used after Dispose as long as the wrapper object itself exists.
void TORVA_InputActions::VehicleActions::Enable() const {
    if (Get()) Get()->Enable();
}
// Stops the input of this view without removing receivers. Their subscriptions stay in place and
// work again after the next Enable.
void TORVA_InputActions::VehicleActions::Disable() const {
    if (Get()) Get()->Disable();
}
// Answers false when there is no map, so a caller cannot tell a disabled map from a disposed
// wrapper by this alone.
bool TORVA_InputActions::VehicleActions::enabled() const { return Get() && Get()->enabled(); }

// Registers a receiver beside those already there; SetCallbacks is the one that replaces them.
// With all 23 actions found it adds 23 times 3, that is 69, entries to subscriptions_. The method
// is const because the view itself does not change; the wrapper behind m_Wrapper does. Only the
// pointer is kept, so the receiver has to stay alive until it is removed, replaced by SetCallbacks
// or dropped by Dispose.
void TORVA_InputActions::VehicleActions::AddCallbacks(IVehicleActions* instance) const {
    // A reference, not a copy: the push_back below has to reach the wrapper's own list, or the
    // next call would not recognise the receiver.
    auto& list = m_Wrapper->m_VehicleActionsCallbackInterfaces;
    // Null is ignored, which SetCallbacks relies on to clear the receivers. A receiver already
    // listed is ignored too; a second round of subscriptions would call its handlers twice for
    // each event, so one gear press would count as two shifts.
    if (!instance || std::find(list.begin(), list.end(), instance) != list.end()) return;
    // Recorded before the subscriptions are made and whether or not any follow. After Dispose the
    // list of actions is all null, so a receiver added then is listed but is called by nothing.
    list.push_back(instance);
    // A copy of the pointers as they are now. It is taken once, so the loop does not build the
    // array of 23 again for each index.
    const auto actions = m_Wrapper->VehicleActionList();
    // One index for both arrays is what pairs an action with its handler. It is bounded by the
    // action list, so the handler table must have at least as many entries.
    for (std::size_t i = 0; i < actions.size(); ++i) {
        engine::InputAction* action = actions[i];
        // A missing action is passed over without shifting the rest, because i still advances:
        // with entry 14 null, entry 15 is still first gear and still gets On_1stGear.
        if (!action) continue;
        // Copied into a local so that the lambda can capture it by value. It would otherwise need
        // the index, which is gone when the event fires.
        const auto handler = kVehicleHandlers[i];
        // Captures the receiver's pointer and the handler by value, because the callback runs long
        // after this function has returned and a captured reference would dangle. The context is
        // passed on unchanged, as it refers to the event being delivered and not to anything held
        // here.
        const auto call = [instance, handler](const CallbackContext& context) { (instance->*handler)(context); };
        // The same handler is tied to all three phases, so pressing and letting go of a control
        // can call it more than once. A receiver that wants to act once per press has to tell the
        // phases apart from the context. Each Subscribe returns its own id, and it is stored with
        // the event it came from, because Unsubscribe needs exactly that pair later.
        for (auto* event : {&action->started, &action->performed, &action->canceled})
            m_Wrapper->subscriptions_.push_back({instance, event, event->Subscribe(call)});
    }
}

// Undoes the subscriptions of one receiver but leaves it in the wrapper's list of receivers;
// RemoveCallbacks and SetCallbacks look after that list. Called alone, it would leave the receiver
// listed, and a later AddCallbacks would take it for a duplicate and do nothing.
void TORVA_InputActions::VehicleActions::UnregisterCallbacks(IVehicleActions* instance) const {
    auto& subs = m_Wrapper->subscriptions_;
    // First pass: the events are told while the records still hold their ids. Nothing is erased in
    // this loop, since removing elements from a vector while a range-based for walks it would
    // invalidate the loop's iterators.
    for (const Subscription& s : subs)
        if (s.receiver == instance) s.event->Unsubscribe(s.id);
    // Second pass: drops the records whose ids are now used up. Entries of other receivers keep
    // their order. If one vehicle receiver with 69 entries and another object's camera receiver
    // with 15 are present, removing the first leaves those 15. Skipping this step would make
    // Dispose unsubscribe the same ids a second time.
    std::erase_if(subs, [instance](const Subscription& s) { return s.receiver == instance; });
}

// Takes one receiver out and leaves the others registered. Call it before the receiver is
// destroyed, because the callbacks hold its bare address and would go on calling it.
void TORVA_InputActions::VehicleActions::RemoveCallbacks(IVehicleActions* instance) const {
    auto& list = m_Wrapper->m_VehicleActionsCallbackInterfaces;
    // Compares addresses, so it must be given the same interface pointer that was registered.
    // Another object with the same contents is not found.
    auto it = std::find(list.begin(), list.end(), instance);
    // An unknown receiver is simply ignored, and so is one removed before, so calling this twice
    // is harmless. Null ends here too, since AddCallbacks never lists it.
    if (it == list.end()) return;
    // The receiver is listed at most once, so erasing one element is enough. The iterator is
    // invalid afterwards, which is why the next step works from the pointer and not from it.
    list.erase(it);
    UnregisterCallbacks(instance);
}

// Makes the given receiver the only one of this view. With two registered before, 138 entries go
// and 69 new ones come. Null removes them all and registers none, which is the short way to clear
// the view. Receivers of the Camera and Optional views are not in this list and are not looked up.
void TORVA_InputActions::VehicleActions::SetCallbacks(IVehicleActions* instance) const {
    auto& list = m_Wrapper->m_VehicleActionsCallbackInterfaces;
    // The loop is allowed to walk the list because UnregisterCallbacks changes only
    // subscriptions_. Calling RemoveCallbacks here instead would erase from the list being walked.
    for (IVehicleActions* registered : list) UnregisterCallbacks(registered);
    // Has to come before AddCallbacks. If the new receiver was registered already, its
    // subscriptions are gone by now, and finding it still listed AddCallbacks would return early
    // and leave it without any.
    list.clear();
    AddCallbacks(instance);
}

// The order to match here is that of kCameraHandlers: Orbit, Change Camera, Look Back, Zoom, Hold.
// Indexes start at 0 again, as each map has its own pair of lists; nothing links entry 3 here to
// entry 3 of the vehicle actions.
std::array<engine::InputAction*, 5> TORVA_InputActions::CameraActionList() const {
    return {m_Camera_Orbit, m_Camera_ChangeCamera, m_Camera_LookBack, m_Camera_Zoom, m_Camera_Hold};
}

namespace {
// One handler for each entry of CameraActionList, at the same index; index 3, for example, joins
// Zoom to OnZoom. Orbit and Zoom carry a Vector2 while the other three are buttons, yet all
// handlers take the same context, so a swapped pair would build and only fail in use, when the
// handler reads a value of the wrong kind.
const Handlers<TORVA_InputActions::ICameraActions, 5> kCameraHandlers = {&TORVA_InputActions::ICameraActions::OnOrbit, &TORVA_InputActions::ICameraActions::OnChangeCamera, &TORVA_InputActions::ICameraActions::OnLookBack, &TORVA_InputActions::ICameraActions::OnZoom, &TORVA_InputActions::ICameraActions::OnHold};
} // namespace

// Enables the camera input on its own, for instance to let the player look around while the
// vehicle takes no input. Null from Get() makes it do nothing.
void TORVA_InputActions::CameraActions::Enable() const {
    if (Get()) Get()->Enable();
}
// The receivers stay registered, so this suits a pause. To end the calls for good, use
// RemoveCallbacks.
void TORVA_InputActions::CameraActions::Disable() const {
    if (Get()) Get()->Disable();
}
// The null test comes first, so a disposed wrapper answers false and the second Get() is not
// reached.
bool TORVA_InputActions::CameraActions::enabled() const { return Get() && Get()->enabled(); }

// Ties a receiver to the five camera actions, 5 times 3 or 15 entries when all are found. The
// entries go into the same subscriptions_ as those of the vehicle view, while the duplicate check
// uses the camera's own list. An object that serves both interfaces therefore has to be added
// through each view.
void TORVA_InputActions::CameraActions::AddCallbacks(ICameraActions* instance) const {
    auto& list = m_Wrapper->m_CameraActionsCallbackInterfaces;
    // Keeps out null and a receiver already in the camera list. Added twice, an Orbit handler that
    // sums up movement would turn the camera at double speed.
    if (!instance || std::find(list.begin(), list.end(), instance) != list.end()) return;
    list.push_back(instance);
    // Taken from the wrapper at this moment. The subscriptions made below refer to the actions'
    // events, not to this array, so it may go out of scope at the end of the call.
    const auto actions = m_Wrapper->CameraActionList();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        engine::InputAction* action = actions[i];
        // Skips the action only and keeps the numbering, so a missing Look Back at index 2 does
        // not move Zoom onto the handler of another action.
        if (!action) continue;
        const auto handler = kCameraHandlers[i];
        // Both captures are small values copied into the callback. The receiver is not owned by
        // it: the pointer does not keep the object alive.
        const auto call = [instance, handler](const CallbackContext& context) { (instance->*handler)(context); };
        // The handler of Orbit is told when movement begins, while it goes on and when it ends.
        // The last matters to a receiver that stores the value: if it ignored canceled, it could
        // keep on turning with the last one it saw.
        for (auto* event : {&action->started, &action->performed, &action->canceled})
            m_Wrapper->subscriptions_.push_back({instance, event, event->Subscribe(call)});
    }
}

// Searches the shared subscriptions_ by receiver address alone; which map an entry came from is
// not recorded in the comparison. The camera's list of receivers is not changed here.
void TORVA_InputActions::CameraActions::UnregisterCallbacks(ICameraActions* instance) const {
    auto& subs = m_Wrapper->subscriptions_;
    // Each entry has its own event, so the calls go to up to fifteen different events for one
    // camera receiver. The id has meaning only for the event that gave it out.
    for (const Subscription& s : subs)
        if (s.receiver == instance) s.event->Unsubscribe(s.id);
    // Done after the loop and not inside it, so no iterator is in use when elements move. With
    // nothing to remove the vector is left as it was.
    std::erase_if(subs, [instance](const Subscription& s) { return s.receiver == instance; });
}

// Ends the calls to one camera receiver. A receiver that was also added to the Vehicle or Optional
// view has to be removed there as well, since only the camera's list is searched here.
void TORVA_InputActions::CameraActions::RemoveCallbacks(ICameraActions* instance) const {
    auto& list = m_Wrapper->m_CameraActionsCallbackInterfaces;
    auto it = std::find(list.begin(), list.end(), instance);
    // The early return also skips UnregisterCallbacks, so the list decides who counts as
    // registered. That is why AddCallbacks enters a receiver there before it subscribes it.
    if (it == list.end()) return;
    list.erase(it);
    UnregisterCallbacks(instance);
}

// Replaces all camera receivers by one. Giving it the receiver that is already in place is
// allowed: its 15 entries are removed and made again, so it ends up registered once.
void TORVA_InputActions::CameraActions::SetCallbacks(ICameraActions* instance) const {
    auto& list = m_Wrapper->m_CameraActionsCallbackInterfaces;
    // Only subscriptions_ shrinks during this loop. The list keeps its length until the clear
    // below, so its iterators stay valid.
    for (ICameraActions* registered : list) UnregisterCallbacks(registered);
    // Empties the list first, so that the duplicate check in AddCallbacks lets the receiver in
    // even if it was there before.
    list.clear();
    AddCallbacks(instance);
}

// Two entries, Record at 0 and Replay at 1, in step with kOptionalHandlers. The size is part of
// the return type, so a third action changes the declaration in the header too.
std::array<engine::InputAction*, 2> TORVA_InputActions::OptionalActionList() const {
    return {m_Optional_Record, m_Optional_Replay};
}

namespace {
// Index 0 is OnRecord and index 1 is OnReplay. Swapping them here alone would still compile and
// would start a replay on the record key.
const Handlers<TORVA_InputActions::IOptionalActions, 2> kOptionalHandlers = {&TORVA_InputActions::IOptionalActions::OnRecord, &TORVA_InputActions::IOptionalActions::OnReplay};
} // namespace

// Record and Replay can be switched on apart from driving, as this view has its own map.
void TORVA_InputActions::OptionalActions::Enable() const {
    if (Get()) Get()->Enable();
}
// Stops the two actions but keeps their receivers, so a later Enable is enough to bring them back.
void TORVA_InputActions::OptionalActions::Disable() const {
    if (Get()) Get()->Disable();
}
// False covers both a disabled map and no map at all.
bool TORVA_InputActions::OptionalActions::enabled() const { return Get() && Get()->enabled(); }

// Works as in the other views, with two actions and so up to 6 entries per receiver: Record
// started, performed and canceled, then the same for Replay. The receiver must outlive its
// registration here as well.
void TORVA_InputActions::OptionalActions::AddCallbacks(IOptionalActions* instance) const {
    auto& list = m_Wrapper->m_OptionalActionsCallbackInterfaces;
    // Null and repeats are turned away before anything is changed. For a handler that toggles
    // recording a repeat would be fatal: two calls for one press would switch it on and straight
    // off again.
    if (!instance || std::find(list.begin(), list.end(), instance) != list.end()) return;
    list.push_back(instance);
    const auto actions = m_Wrapper->OptionalActionList();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        engine::InputAction* action = actions[i];
        // A null entry, as after Dispose, gets no subscription; the loop goes on to the next
        // index.
        if (!action) continue;
        const auto handler = kOptionalHandlers[i];
        // Built once per action and then handed to three events. The lambda holds only copies, so
        // each of them can keep it after this call has ended.
        const auto call = [instance, handler](const CallbackContext& context) { (instance->*handler)(context); };
        // The three events must have one type for this braced list to deduce a pointer type. For a
        // toggle such as Record the receiver should act on one phase only, because the handler
        // hears of the others too.
        for (auto* event : {&action->started, &action->performed, &action->canceled})
            m_Wrapper->subscriptions_.push_back({instance, event, event->Subscribe(call)});
    }
}

// Removes the entries of this receiver from subscriptions_ and its callbacks from the events, but
// not the receiver from the list. An unknown receiver matches no entry, and nothing happens.
void TORVA_InputActions::OptionalActions::UnregisterCallbacks(IOptionalActions* instance) const {
    auto& subs = m_Wrapper->subscriptions_;
    for (const Subscription& s : subs)
        if (s.receiver == instance) s.event->Unsubscribe(s.id);
    // Must follow the loop above: once an entry is erased, the id needed to unsubscribe it is lost
    // and the callback could not be taken off its event again.
    std::erase_if(subs, [instance](const Subscription& s) { return s.receiver == instance; });
}

// The counterpart of AddCallbacks for one receiver. Needed before the receiver goes away while the
// wrapper lives on; if the wrapper goes first, Dispose has already done it.
void TORVA_InputActions::OptionalActions::RemoveCallbacks(IOptionalActions* instance) const {
    auto& list = m_Wrapper->m_OptionalActionsCallbackInterfaces;
    auto it = std::find(list.begin(), list.end(), instance);
    if (it == list.end()) return;
    // Taken off the list first and unsubscribed second. UnregisterCallbacks does not read the
    // list, so the two steps do not depend on each other, but both are needed: the list for a
    // later AddCallbacks, the subscriptions to end the calls.
    list.erase(it);
    UnregisterCallbacks(instance);
}

// Leaves exactly one receiver for Record and Replay, or none when given null. Previous receivers
// are not told that they were replaced; they simply get no more calls.
void TORVA_InputActions::OptionalActions::SetCallbacks(IOptionalActions* instance) const {
    auto& list = m_Wrapper->m_OptionalActionsCallbackInterfaces;
    for (IOptionalActions* registered : list) UnregisterCallbacks(registered);
    list.clear();
    // Comes last, with the list empty, so a non-null receiver always passes the duplicate check
    // and is subscribed afresh.
    AddCallbacks(instance);
}
