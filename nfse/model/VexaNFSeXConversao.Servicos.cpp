// Service list and text utilities.
#include "VexaNFSeXConversao.Servicos.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>

#include "VexaIniFile.hpp"
#include "VexaResources.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

constexpr std::string_view kRecursoTabServicos = "TabServicos";

// A regular file with something in it; AEstado, when given, gets what stat says of it.
bool ArquivoComConteudo(const std::string& Arquivo, struct stat* AEstado = nullptr) {
  struct stat st {};
  if (!AEstado) AEstado = &st;
  return !Arquivo.empty() && ::stat(Arquivo.c_str(), AEstado) == 0 && S_ISREG(AEstado->st_mode) &&
         AEstado->st_size > 0;
}

bool EhBranco(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view Aparar(std::string_view s) {
  while (!s.empty() && EhBranco(s.front())) s.remove_prefix(1);
  while (!s.empty() && EhBranco(s.back())) s.remove_suffix(1);
  return s;
}

// The next line of Texto from position i (lines end at CR, LF or CR LF), trimmed.
std::string_view ProximaLinha(std::string_view Texto, size_t& i) {
  size_t fim = i;
  while (fim < Texto.size() && Texto[fim] != '\r' && Texto[fim] != '\n') ++fim;
  std::string_view linha = Texto.substr(i, fim - i);
  i = fim;
  if (i < Texto.size()) i += Texto[i] == '\r' && i + 1 < Texto.size() && Texto[i + 1] == '\n' ? 2 : 1;
  return Aparar(linha);
}

// The embedded list (Windows-1252 text) read where it lies in the program: its sections
// are indexed at the first lookup and a description is decoded when asked for. A process
// reads a few descriptions; parsing the whole list into an INI object cost more than
// the reading of the NFS-e that needed one. The reading rules are the INI object's:
// trimmed lines, ';' comments, the first of repeated sections, the first of repeated
// keys, key names without regard to letter case.
class TListaEmbutida {
public:
  static const TListaEmbutida& Instancia() {
    static const TListaEmbutida lista;
    return lista;
  }

  // The description of the section named Secao (digits only), or empty.
  std::string Descricao(std::string_view Secao) const {
    const auto it = secoes_.find(Secao);
    if (it == secoes_.end()) return {};
    const std::string_view corpo = it->second;
    for (size_t i = 0; i < corpo.size();) {
      const std::string_view linha = ProximaLinha(corpo, i);
      if (linha.empty() || linha[0] == ';') continue;
      const size_t igual = linha.find('=');
      if (igual == std::string_view::npos) continue;
      std::string_view nome = linha.substr(0, igual);
      while (!nome.empty() && EhBranco(nome.back())) nome.remove_suffix(1);
      if (!SameText(nome, "Descricao")) continue;
      std::string_view valor = linha.substr(igual + 1);
      while (!valor.empty() && EhBranco(valor.front())) valor.remove_prefix(1);
      return AnsiToNativeString(valor);
    }
    return {};
  }

private:
  TListaEmbutida() {
    const std::string_view texto = FindResource(kRecursoTabServicos);
    std::string_view* aberta = nullptr;  // the body of the section being read
    for (size_t i = 0; i < texto.size();) {
      const size_t inicio = i;
      const std::string_view linha = ProximaLinha(texto, i);
      if (linha.size() >= 2 && linha.front() == '[' && linha.back() == ']') {
        if (aberta) *aberta = aberta->substr(0, inicio - static_cast<size_t>(aberta->data() - texto.data()));
        const auto [it, nova] = secoes_.emplace(Aparar(linha.substr(1, linha.size() - 2)), texto.substr(i));
        aberta = nova ? &it->second : nullptr;
      }
    }
  }

  // Section name -> its lines (up to the next heading), both within the resource.
  std::unordered_map<std::string_view, std::string_view> secoes_;
};

std::string ArquivoExterno(const std::string& Nome) {
  return Nome.empty() ? ProgramHomePath() + std::string(kArquivoTabServicos) : Nome;
}

bool LerBytes(const std::string& Arquivo, std::string& Bytes) {
  std::ifstream in(Arquivo, std::ios::binary);
  if (!in) return false;
  Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A text file as UTF-8 text: a byte-order mark selects UTF-8 or UTF-16; without one the
// bytes are taken as UTF-8 when they are valid UTF-8, else as Windows-1252.
std::string DecodificarTexto(std::string_view Bytes) {
  if (Bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(Bytes.substr(3));
  if (Bytes.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(Bytes.substr(2), false);
  if (Bytes.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(Bytes.substr(2), true);
  if (IsValidUtf8(Bytes)) return std::string(Bytes);
  return AnsiToNativeString(Bytes);
}

std::vector<std::string> Linhas(std::string_view Texto) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < Texto.size()) {
    size_t j = Texto.find_first_of("\r\n", i);
    if (j == std::string_view::npos) {
      out.emplace_back(Texto.substr(i));
      break;
    }
    out.emplace_back(Texto.substr(i, j - i));
    i = j + ((Texto[j] == '\r' && j + 1 < Texto.size() && Texto[j + 1] == '\n') ? 2 : 1);
  }
  return out;
}

// Position of the first "<"+Chave followed by a blank, '>' or '/', or npos.
size_t AcharAbertura(std::string_view S, std::string_view Chave) {
  const std::string alvo = "<" + std::string(Chave);
  for (size_t p = S.find(alvo); p != std::string_view::npos; p = S.find(alvo, p + 1)) {
    const size_t q = p + alvo.size();
    if (q < S.size() && (EhBranco(S[q]) || S[q] == '>' || S[q] == '/')) return p;
  }
  return std::string_view::npos;
}

// Position of the first "</"+Chave+">" (blanks allowed before the '>') at or after De;
// sets Fim to the position just past its '>'.
size_t AcharFechamento(std::string_view S, std::string_view Chave, size_t De, size_t& Fim) {
  const std::string alvo = "</" + std::string(Chave);
  for (size_t p = S.find(alvo, De); p != std::string_view::npos; p = S.find(alvo, p + 1)) {
    size_t q = p + alvo.size();
    while (q < S.size() && EhBranco(S[q])) ++q;
    if (q < S.size() && S[q] == '>') {
      Fim = q + 1;
      return p;
    }
  }
  return std::string_view::npos;
}

// Element (or its content) when found complete; nullopt-like false otherwise.
bool CortarElemento(std::string_view S, std::string_view Chave, bool MantemChave, std::string& Resultado) {
  const size_t ini = AcharAbertura(S, Chave);
  if (ini == std::string_view::npos) return false;
  const size_t fimAbertura = S.find('>', ini);
  if (fimAbertura == std::string_view::npos) return false;
  if (S[fimAbertura - 1] == '/') {  // self-closing element
    Resultado = MantemChave ? std::string(S.substr(ini, fimAbertura + 1 - ini)) : std::string();
    return true;
  }
  size_t fimFechamento = 0;
  const size_t fech = AcharFechamento(S, Chave, fimAbertura + 1, fimFechamento);
  if (fech == std::string_view::npos) return false;
  Resultado = MantemChave ? std::string(S.substr(ini, fimFechamento - ini))
                          : std::string(S.substr(fimAbertura + 1, fech - fimAbertura - 1));
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Service list

TTabServicos::TTabServicos(const std::string& AArquivoExterno) {
  const std::string arquivo = ArquivoExterno(AArquivoExterno);
  std::string bytes;
  if (ArquivoComConteudo(arquivo) && LerBytes(arquivo, bytes) && !bytes.empty()) {
    ini_ = std::make_unique<TMemIniFile>();
    ini_->SetText(DecodificarTexto(bytes));
    externa_ = true;
  }
}

TTabServicos::TTabServicos(SomenteEmbutida) {}

const TTabServicos& TTabServicos::Embutida() {
  static const TTabServicos embutida{SomenteEmbutida{}};
  return embutida;
}

TTabServicos::~TTabServicos() = default;

std::shared_ptr<const TTabServicos> TTabServicos::Carregar(const std::string& AArquivoExterno) {
  const std::string arquivo = ArquivoExterno(AArquivoExterno);
  struct stat st {};
  if (ArquivoComConteudo(arquivo, &st)) {
    // Every reader of a list of NFS-e asks for the list: the file is read again only
    // when it is another file or was written since.
    struct TLida {
      std::string Arquivo;
      dev_t Disp = 0;
      ino_t No = 0;
      off_t Tamanho = 0;
      timespec Alterado{};
      std::shared_ptr<const TTabServicos> Tabela;
    };
    static std::mutex trava;
    static TLida lida;
    const std::lock_guard<std::mutex> guarda(trava);
    if (lida.Tabela && lida.Arquivo == arquivo && lida.Disp == st.st_dev && lida.No == st.st_ino &&
        lida.Tamanho == st.st_size && lida.Alterado.tv_sec == st.st_mtim.tv_sec &&
        lida.Alterado.tv_nsec == st.st_mtim.tv_nsec)
      return lida.Tabela;
    auto t = std::make_shared<const TTabServicos>(arquivo);
    if (t->Externa()) {
      lida = TLida{arquivo, st.st_dev, st.st_ino, st.st_size, st.st_mtim, t};
      return t;
    }
  }
  return std::shared_ptr<const TTabServicos>(std::shared_ptr<const TTabServicos>(), &Embutida());
}

std::string TTabServicos::Descricao(std::string_view ACodigo) const {
  const std::string secao = OnlyNumber(ACodigo);
  if (secao.empty()) return {};
  if (!ini_) return TListaEmbutida::Instancia().Descricao(secao);
  return ini_->ReadString(secao, "Descricao", "");
}

std::string ObterDescricaoTabServicos(std::string_view ACodigo, const std::string& AArquivoExterno) {
  const std::string arquivo = ArquivoExterno(AArquivoExterno);
  if (ArquivoComConteudo(arquivo)) return TTabServicos(arquivo).Descricao(ACodigo);
  return TTabServicos::Embutida().Descricao(ACodigo);
}

// ---------------------------------------------------------------------------
// Plain-text service file

std::string ObterDescricaoServicoArquivo(std::string_view cCodigo, const std::string& AArquivo) {
  if (cCodigo.empty()) return {};
  std::string bytes;
  if (!ArquivoComConteudo(AArquivo) || !LerBytes(AArquivo, bytes)) return {};
  for (const std::string& linha : Linhas(DecodificarTexto(bytes))) {
    const size_t p = linha.find(cCodigo);
    if (p == std::string::npos) continue;
    std::string resto = linha;
    resto.erase(p, cCodigo.size());
    std::string r = VexaStr(Trim(resto));
    if (!r.empty()) return r;
  }
  return {};
}

std::string ObterDescricaoServico(std::string_view cCodigo) {
  if (cCodigo.empty()) return {};
  return ObterDescricaoServicoArquivo(cCodigo, ProgramHomePath() + "TabServicos.txt");
}

// ---------------------------------------------------------------------------
// Long NFS-e name and element cutter

std::string GerarNomeNFSe(int AUF, TDateTime ADataEmissao, std::string_view ACNPJ, int64_t ANumero, int AModelo) {
  return Poem_Zeros(AUF, 2) + FormatDateTime("yymm", ADataEmissao) + std::string(ACNPJ) + Poem_Zeros(AModelo, 2) +
         Poem_Zeros(ANumero, 15);
}

std::string SepararDados(std::string_view AString, std::string_view Chave, bool MantemChave, bool PermitePrefixo) {
  if (Chave.empty()) return {};
  std::string resultado;
  if (CortarElemento(AString, Chave, MantemChave, resultado)) return resultado;
  if (!PermitePrefixo) return {};

  // Namespace prefix: the name part before the first ":"+Chave that ends a tag name.
  const std::string alvo = ":" + std::string(Chave);
  for (size_t p = AString.find(alvo); p != std::string_view::npos; p = AString.find(alvo, p + 1)) {
    const size_t q = p + alvo.size();
    if (q >= AString.size() || !(EhBranco(AString[q]) || AString[q] == '>' || AString[q] == '/')) continue;
    size_t ini = p;
    while (ini > 0 && AString[ini - 1] != '<' && AString[ini - 1] != '/' && !EhBranco(AString[ini - 1])) --ini;
    if (ini == p) return {};
    const std::string nome = std::string(AString.substr(ini, p - ini)) + alvo;
    return CortarElemento(AString, nome, MantemChave, resultado) ? resultado : std::string();
  }
  return {};
}

}  // namespace vexa
