import { createRoot } from "react-dom/client";
import "./shell/styles.css";

function App() {
  return <div>Telvane</div>;
}

createRoot(document.getElementById("root")!).render(<App />);
