// The chase team's view: the state from /api/state and its stream, the track
// from /api/track, drawn on the station's tiles (or a graticule where there
// are none). Nothing is fetched from anywhere but the station.
"use strict";

const TEXTE_ETAT = { OK: "OK", STALE: "ANCIEN", LOST: "PERDU", NONE: "--" };
const TEXTE_PHASE = { unknown: "inconnue", pad: "au sol (pad)", ascent: "montée", float: "plafond",
  descent: "descente", landed: "posé" };
const TEXTE_GENRE = { descent: "posé prévu", burst_now: "éclatement maintenant", burst_at: "éclatement à l'altitude prévue" };

const vue = { etat: null, trace: [], mises_a_jour: 0, telephone: null };
window.vornView = vue;  // read by the station's browser tests

const carte = L.map("carte", { zoomControl: false, attributionControl: false }).setView([45.75, 4.85], 9);
L.control.zoom({ position: "topright" }).addTo(carte);
L.tileLayer("/tiles/{z}/{x}/{y}.png", { maxZoom: 18, minZoom: 2 }).addTo(carte);
L.control.scale({ imperial: false, position: "bottomright" }).addTo(carte);

// The graticule, under everything else: where the station has no tiles it is
// the map. Its labels stand in a pane under the track and the points.
carte.createPane("graticule").style.zIndex = 350;
const graticule = L.layerGroup().addTo(carte);
function pas_graticule(span) {
  for (const p of [0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 30]) if (span / p <= 8) return p;
  return 45;
}
function etiquette(lat, lon, texte, classe) {
  L.marker([lat, lon], { pane: "graticule", interactive: false, keyboard: false,
    icon: L.divIcon({ className: "grat-ancre", html: '<span class="grat ' + classe + '">' + texte + "</span>",
      iconSize: null }) }).addTo(graticule);
}
function dessiner_graticule() {
  graticule.clearLayers();
  const b = carte.getBounds();
  const pas = pas_graticule(Math.max(b.getNorth() - b.getSouth(), b.getEast() - b.getWest()));
  const style = { color: "#7a7a7a", weight: 1, interactive: false, pane: "graticule" };
  const dec = pas < 0.1 ? 2 : pas < 1 ? 1 : 0;
  const bas = b.getSouth() + 0.06 * (b.getNorth() - b.getSouth());  // the longitudes' row
  for (let lat = Math.ceil(b.getSouth() / pas) * pas; lat <= b.getNorth(); lat += pas) {
    L.polyline([[lat, b.getWest()], [lat, b.getEast()]], style).addTo(graticule);
    if (lat > bas) etiquette(lat, b.getWest(), lat.toFixed(dec) + "°", "lat");
  }
  for (let lon = Math.ceil(b.getWest() / pas) * pas; lon <= b.getEast(); lon += pas) {
    L.polyline([[b.getSouth(), lon], [b.getNorth(), lon]], style).addTo(graticule);
    etiquette(b.getSouth(), lon, lon.toFixed(dec) + "°", "lon");
  }
}
carte.on("moveend resize", dessiner_graticule);
// A phone turned, a window resized: the map takes its new size.
window.addEventListener("resize", () => carte.invalidateSize());

const trace = L.polyline([], { color: "#c000c0", weight: 4 }).addTo(carte);
const chemin = L.polyline([], { color: "#003c9e", weight: 3, dashArray: "8 6" }).addTo(carte);
const cercle = L.circle([0, 0], { radius: 1, color: "#003c9e", weight: 2, fillOpacity: 0.12 });
const point = (couleur, rayon) => L.circleMarker([0, 0], { radius: rayon, color: "#000", weight: 2,
  fillColor: couleur, fillOpacity: 1 });
const ballon = point("#e00000", 9);
const atterrissage = point("#0050ff", 9);
const lancement = point("#00a000", 7);
const station = L.circleMarker([0, 0], { radius: 7, color: "#000", weight: 3, fillColor: "#ffd000", fillOpacity: 1 });
const autres = L.layerGroup().addTo(carte);
let suivi = true;  // the map follows the balloon until the user moves it
carte.on("dragstart", () => { suivi = false; });

function placer(marque, p, montrer) {
  if (montrer && p) { marque.setLatLng([p.latitude, p.longitude]); marque.addTo(carte); }
  else marque.remove();
}

function duree(s) {
  if (s == null || !isFinite(s)) return "--";
  s = Math.max(0, Math.round(s));
  if (s < 60) return s + " s";
  const m = Math.floor(s / 60);
  if (m < 60) return m + " min " + String(s % 60).padStart(2, "0");
  return Math.floor(m / 60) + " h " + String(m % 60).padStart(2, "0");
}
const metres = (m) => m == null ? "--" : m >= 10000 ? (m / 1000).toFixed(0) + " km" :
  m >= 1000 ? (m / 1000).toFixed(1).replace(".", ",") + " km" : Math.round(m) + " m";

// Range and bearing on the sphere, for the phone's own position.
function distance_cap(a, b) {
  const r = Math.PI / 180, la1 = a.latitude * r, la2 = b.latitude * r, dl = (b.longitude - a.longitude) * r;
  const h = Math.sin((la2 - la1) / 2) ** 2 + Math.cos(la1) * Math.cos(la2) * Math.sin(dl / 2) ** 2;
  const d = 2 * 6371008.8 * Math.asin(Math.min(1, Math.sqrt(h)));
  const y = Math.sin(dl) * Math.cos(la2), x = Math.cos(la1) * Math.sin(la2) - Math.sin(la1) * Math.cos(la2) * Math.cos(dl);
  return { range_m: d, bearing_deg: (Math.atan2(y, x) / r + 360) % 360 };
}
const POINTS = ["N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE", "S", "SSO", "SO", "OSO", "O", "ONO", "NO", "NNO"];

function lien(a, p, nom) {
  if (!p) { a.classList.add("inactif"); a.href = "#"; return; }
  const c = p.latitude.toFixed(6) + "," + p.longitude.toFixed(6);
  a.href = "geo:" + c + "?q=" + c + "(" + encodeURIComponent(nom) + ")";
  a.classList.remove("inactif");
}

function montrer(e) {
  vue.etat = e;
  for (const [nom, s] of Object.entries(e.sources)) {
    const div = document.getElementById("src-" + nom);
    div.className = "source " + s.state;
    div.querySelector(".etat").textContent = TEXTE_ETAT[s.state] +
      ((s.state === "STALE" || s.state === "LOST") && s.age_s != null ? " " + Math.round(s.age_s) + " s" : "");
  }
  const gps_ok = e.sources.gga.state === "OK";
  document.getElementById("phase").textContent = TEXTE_PHASE[e.phase] || e.phase;
  const alt = document.getElementById("altitude"), vit = document.getElementById("vitesse");
  alt.textContent = e.altitude_m == null ? "--" : Math.round(e.altitude_m) + " m";
  vit.textContent = e.vertical_speed_m_s == null ? "--" : e.vertical_speed_m_s.toFixed(1).replace(".", ",") + " m/s";
  alt.classList.toggle("ancien", !gps_ok);
  vit.classList.toggle("ancien", !gps_ok);
  const pr = e.prediction;
  const age = e.sources.gga.age_s || 0;
  document.getElementById("pose").textContent = pr ? duree(pr.time_to_landing_s - age) : "--";
  const position = e.latitude == null ? null : { latitude: e.latitude, longitude: e.longitude };
  let rb = { range_m: e.range_m, bearing_deg: e.bearing_deg }, de = "station";
  if (vue.telephone && position) { rb = distance_cap(vue.telephone, position); de = "vous"; }
  document.getElementById("distance-de").textContent = "Distance (" + de + ")";
  document.getElementById("distance").textContent = metres(rb.range_m);
  document.getElementById("cap").textContent = rb.bearing_deg == null ? "--" :
    Math.round(rb.bearing_deg) + "° " + POINTS[Math.round(rb.bearing_deg / 22.5) % 16];
  lien(document.getElementById("nav-atterrissage"), pr, "Atterrissage prévu");
  lien(document.getElementById("nav-ballon"), position, "Ballon");

  placer(ballon, position, true);
  placer(lancement, e.launch, true);
  placer(station, e.station, true);
  placer(atterrissage, pr, true);
  if (pr && pr.uncertainty_m) { cercle.setLatLng([pr.latitude, pr.longitude]); cercle.setRadius(pr.uncertainty_m); cercle.addTo(carte); }
  else cercle.remove();
  chemin.setLatLngs(pr ? pr.path : []);
  autres.clearLayers();
  for (const o of e.others) {
    L.circleMarker([o.latitude, o.longitude], { radius: 6, color: "#000", weight: 1, fillColor: "#777", fillOpacity: 1 })
      .bindTooltip(o.name, { permanent: true, direction: "right", className: "nom-autre" }).addTo(autres);
  }
  // The track: the new fix added, or all of it again when fixes were missed.
  if (position && e.fix_utc) {
    const dernier = vue.trace[vue.trace.length - 1];
    if (!dernier || dernier[0] !== e.fix_utc) {
      if (e.track_points === vue.trace.length + 1) {
        vue.trace.push([e.fix_utc, e.latitude, e.longitude, e.altitude_m]);
        trace.addLatLng([e.latitude, e.longitude]);
      } else {
        charger_trace();
      }
    }
  }
  // Following: the balloon brought back into view when it leaves it.
  if (position && suivi && !carte.getBounds().pad(-0.1).contains([position.latitude, position.longitude]))
    carte.panTo([position.latitude, position.longitude]);
  document.getElementById("fraicheur").textContent = "dernier point " + (e.fix_utc || "--") +
    (pr ? " — " + (TEXTE_GENRE[pr.kind] || pr.kind) : "");
  vue.mises_a_jour++;
  document.body.dataset.fix = e.fix_utc || "";
}

let trace_en_cours = false;
async function charger_trace() {
  if (trace_en_cours) return;
  trace_en_cours = true;
  try {
    const r = await fetch("/api/track", { cache: "no-store" });
    if (r.ok) {
      vue.trace = await r.json();
      trace.setLatLngs(vue.trace.map((p) => [p[1], p[2]]));
    }
  } finally {
    trace_en_cours = false;
  }
}

async function demarrer() {
  await charger_trace();
  const r = await fetch("/api/state", { cache: "no-store" });
  if (r.ok) { const e = await r.json(); if (e) montrer(e); }
  // The first view holds the track and the predicted landing.
  const cadre = trace.getBounds();
  if (vue.etat && vue.etat.prediction) cadre.extend([vue.etat.prediction.latitude, vue.etat.prediction.longitude]);
  if (vue.etat && vue.etat.station) cadre.extend([vue.etat.station.latitude, vue.etat.station.longitude]);
  if (cadre.isValid()) carte.fitBounds(cadre, { maxZoom: 13, padding: [20, 20] });
  const flux = new EventSource("/api/stream");
  flux.addEventListener("state", (m) => montrer(JSON.parse(m.data)));
  flux.onerror = () => { document.getElementById("fraicheur").textContent = "liaison avec la station perdue, nouvel essai…"; };
  dessiner_graticule();
  // The phone's own position, where the browser gives it (a secure page only).
  if (navigator.geolocation && window.isSecureContext) {
    navigator.geolocation.watchPosition((p) => {
      vue.telephone = { latitude: p.coords.latitude, longitude: p.coords.longitude };
      if (vue.etat) montrer(vue.etat);
    }, () => {}, { enableHighAccuracy: true, maximumAge: 10000 });
  }
}
dessiner_graticule();
demarrer();
