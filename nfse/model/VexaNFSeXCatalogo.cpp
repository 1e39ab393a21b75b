/*
 * Gives the INI catalogue its NFS-e meaning: which sections and keys are accepted, which provider
 * and layout version a municipality has, and which service addresses apply. CatalogoNFSe supplies
 * the parsed catalogue, ResolverMunicipio turns a code into a section name, provider name and
 * provider, and LerServicosCatalogo reads the addresses from those. OrigemDoEndereco picks section
 * and key through the same two helpers as that reading, so the origin it reports matches the
 * address used. The suffix table fixes the order of the address array, and its first entry is the
 * fall-back of the others.
 */
#include "VexaNFSeXCatalogo.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaResources.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// A static string, so that Get can return a reference that outlives the call when no suffix
// matches.
const std::string& EmptyString() {
  static const std::string empty;
  return empty;
}

}  // namespace

// An empty Chave asks about the section itself, any other about a key within it. An empty result
// means accepted; otherwise the text is the message for the user.
std::string ChaveDesconhecidaDoCatalogo(std::string_view Secao, std::string_view Chave) {
  if (Chave.empty()) {
    // Only the characters are checked: any run of digits passes as a municipality, whatever its
    // length.
    const bool municipio = !Secao.empty() && Secao.find_first_not_of("0123456789") == std::string_view::npos;
    if (municipio || StrToProvedor(Secao) != proNenhum) return {};
    return "o emissor não lê a seção [" + std::string(Secao) +
           "]: uma seção do catálogo é a de um município, pelo código IBGE dele ([5103403]), ou a de um provedor, "
           "pelo nome dele ([ISSNet], [PadraoNacional]) (confira como ela se escreve, ou apague a seção e as linhas "
           "dela)";
  }
  static const std::vector<std::string> proprias = {"Nome", "UF", "Provedor", "Versao", "Params"};
  // Built once from the suffix table, so a suffix added there becomes an accepted key, and is
  // listed in the message, with no change here.
  static const std::vector<std::string> porAmbiente = [] {
    std::vector<std::string> r(SufixosEnderecoCatalogo().begin(), SufixosEnderecoCatalogo().end());
    for (const char* k : {"LinkURL", "NameSpace", "XMLNameSpace", "SoapAction"}) r.emplace_back(k);
    return r;
  }();
  for (const std::string& k : proprias)
    if (SameText(Chave, k)) return {};
  // "ProGerarNFSe" splits into "Pro" and "GerarNFSe", and the rest must be one of the
  // per-environment names. The size test leaves out a bare "Pro" or "Hom", which names nothing.
  if (Chave.size() > 3 && (SameText(Chave.substr(0, 3), "Pro") || SameText(Chave.substr(0, 3), "Hom")))
    for (const std::string& k : porAmbiente)
      if (SameText(Chave.substr(3), k)) return {};
  std::string lista;
  // Joins the names as a sentence would, with a comma between them and " e " before the last: "A,
  // B e C".
  for (size_t i = 0; i < porAmbiente.size(); ++i)
    lista += (i == 0 ? "" : i + 1 == porAmbiente.size() ? " e " : ", ") + porAmbiente[i];
  return "o emissor não lê a chave " + std::string(Chave) + " na seção [" + std::string(Secao) +
         "]: as chaves de uma seção do catálogo são Nome, UF, Provedor, Versao, Params e, com Pro (produção) ou Hom "
         "(homologação) na frente, " + lista + " (confira como ela se escreve, ou apague a linha)";
}

std::string TextoCatalogoNFSe(std::string_view TextoAtual, std::string_view IniServicos,
                              std::string_view ResourceName) {
  // A text already held is returned as it is; the section and key check applies only to the file.
  if (!TextoAtual.empty()) return std::string(TextoAtual);
  std::string content = LerArquivoCatalogo(IniServicos, ChaveDesconhecidaDoCatalogo);
  // An empty result from the file leads on to the embedded resource.
  if (!content.empty()) return content;
  return std::string(FindResource(ResourceName));
}

std::shared_ptr<const TCatalogoNFSe> CatalogoNFSe(const std::vector<std::string>& Linhas,
                                                  std::string_view IniServicos, std::string_view ResourceName) {
  // Any entry in Linhas, even a blank one, is enough to leave the file and the resource out.
  if (!Linhas.empty()) return TCatalogoNFSe::ObterDasLinhas(Linhas);
  return TCatalogoNFSe::ObterDaOrigem(IniServicos, FindResource(ResourceName), ChaveDesconhecidaDoCatalogo);
}

// The version is settled before the provider is checked, so Log may receive a version warning even
// when the call then raises.
void ResolverMunicipio(const TCatalogoNFSe& Catalogo, int64_t CodigoMunicipio, TLayoutNFSe LayoutNFSe,
                       TMunicipioCatalogo& Result, const TCatalogoLog& Log) {
  const bool PadraoNacional = LayoutNFSe == lnfsPadraoNacionalv1;
  Result.CodIBGE = std::to_string(CodigoMunicipio);
  // A reference into Result, so CodIBGE must keep its value until the end of this function.
  const std::string& sec = Result.CodIBGE;
  Result.xMunicipio = Catalogo.ReadString(sec, "Nome");
  Result.xUF = Catalogo.ReadString(sec, "UF");
  Result.xProvedor = Catalogo.ReadString(sec, "Provedor");
  // The national route's version: the municipality's when the catalogue gives it the
  // national provider, else the national section's, else the standard's current one.
  const TnfseProvedor provedor = StrToProvedor(Result.xProvedor);
  const bool nacionalNoCatalogo = provedor == proPadraoNacional;
  const TVersaoNFSe padrao = PadraoNacional || nacionalNoCatalogo ? kVersaoPadraoNacional : ve100;
  // A municipality tied to another provider may have its own Versao, but that numbers the other
  // layout. On the national route it is left out, and the next line asks the national section
  // instead.
  std::string versao = PadraoNacional && !nacionalNoCatalogo ? std::string() : Catalogo.ReadString(sec, "Versao");
  if (versao.empty() && padrao == kVersaoPadraoNacional) versao = Catalogo.ReadString(kSecaoPadraoNacional, "Versao");
  if (versao.empty()) versao = VersaoNFSeToStr(padrao);
  bool ok = false;
  Result.Versao = StrToVersaoNFSe(ok, versao);
  // An unreadable text goes straight to the default; the national section is not consulted a
  // second time.
  if (!ok) {
    Result.Versao = padrao;
    if (Log)
      Log("Versão \"" + versao + "\" do município " + sec + " não reconhecida no catálogo; usada a versão " +
          VersaoNFSeToStr(padrao) + ".");
  }

  // Applies only to a section with a Nome. One without Nome or Provedor reaches the later "não
  // Encontrado" message, which says that the section lacks its provider.
  if (!Result.xMunicipio.empty() && Result.xProvedor.empty() && !PadraoNacional)
    throw EVexaNFSeException("CodIBGE/Município: [" + sec + "/" + Result.xMunicipio +
                             "] não está associado a nenhum Provedor.");

  Result.Provedor = provedor;
  // Replaces the provider name as well, because that name is the section from which addresses and
  // Params are later read.
  if (PadraoNacional) {
    Result.xProvedor = std::string(kSecaoPadraoNacional);
    Result.Provedor = proPadraoNacional;
  }
  if (Result.Provedor == proNenhum) {
    // What was searched, and what the section says when it is there.
    std::string msg = "Código do Município [" + sec + "] não Encontrado.";
    if (!Catalogo.Origem().empty()) msg += " Procurado no " + Catalogo.Origem() + ".";
    if (Catalogo.SectionExists(sec))
      msg += Result.xProvedor.empty() ? " A seção [" + sec + "] não diz o Provedor."
                                      : " A seção [" + sec + "] diz Provedor=" + Result.xProvedor +
                                            ", que não é o nome de um provedor.";
    throw EVexaNFSeException(msg);
  }
}

// Position matters: Endereco[i] holds the address of entry i, and entry 0 must remain Recepcionar,
// since the section choice and the key fall-back both use it. A list shorter than
// kNumEnderecosCatalogo would still compile, leaving empty suffixes at its end.
const std::array<std::string_view, kNumEnderecosCatalogo>& SufixosEnderecoCatalogo() {
  static constexpr std::array<std::string_view, kNumEnderecosCatalogo> sufixos = {
      "Recepcionar",         "ConsultarSituacao",
      "ConsultarLote",       "ConsultarNFSeRps",
      "ConsultarNFSe",       "ConsultarNFSePorFaixa",
      "ConsultarNFSeServicoPrestado", "ConsultarNFSeServicoTomado",
      "ConsultarNFSePorChave", "ConsultarLinkNFSe",
      "CancelarNFSe",        "GerarNFSe",
      "RecepcionarSincrono", "SubstituirNFSe",
      "AbrirSessao",         "FecharSessao",
      "TesteEnvio",          "GerarToken",
      "EnviarEvento",        "ConsultarEvento",
      "ConsultarDFe",        "ConsultarParam",
      "ConsultarSeqRps",     "ObterDANFSE",
  };
  return sufixos;
}

// A match returns a reference into this object, valid only while the object lives and its
// addresses are unchanged.
const std::string& TEnderecosAmbiente::Get(std::string_view Sufixo) const {
  const auto& sufixos = SufixosEnderecoCatalogo();
  for (size_t i = 0; i < sufixos.size(); ++i)
    if (SameText(sufixos[i], Sufixo)) return Endereco[i];
  return EmptyString();
}

namespace {

// The key of Section that gives the address of the operation ASufixo: its own, when
// Section has it (even empty), else the reception address's.
std::string ChaveDoEndereco(const TCatalogoNFSe& c, std::string_view Section, const std::string& Prefixo,
                            std::string_view ASufixo) {
  // Presence decides, not content: with "ProCancelarNFSe=" the operation has an empty address,
  // while without that line it takes the value of "ProRecepcionar".
  const std::string propria = Prefixo + std::string(ASufixo);
  return c.ValueExists(Section, propria) ? propria : Prefixo + std::string(SufixosEnderecoCatalogo()[0]);
}

// Every address of one environment ("Pro" or "Hom") from Section: an absent
// operation key takes the reception address; a key present but empty stays empty.
void LerEnderecos(const TCatalogoNFSe& c, std::string_view Section, const std::string& Prefixo,
                  TEnderecosAmbiente& e) {
  const auto& sufixos = SufixosEnderecoCatalogo();
  for (size_t i = 0; i < sufixos.size(); ++i)
    e.Endereco[i] = c.ReadString(Section, ChaveDoEndereco(c, Section, Prefixo, sufixos[i]));
}

// The section whose addresses an environment takes: the municipality's (M) when it has
// its own reception address, the provider's (P) otherwise and under the national standard.
std::string_view SecaoDosEnderecos(const TCatalogoNFSe& c, std::string_view M, std::string_view P,
                                   const std::string& Prefixo, bool PadraoNacional) {
  // Decided for each environment separately: a municipality with only "ProRecepcionar" uses its
  // own section for production and the provider's for "Hom".
  if (PadraoNacional || c.ReadString(M, Prefixo + std::string(SufixosEnderecoCatalogo()[0])).empty()) return P;
  return M;
}

// The addresses come as a block from one section, while the four names below fall back one by one,
// so an environment may combine municipal addresses with a provider's namespace.
void LerAmbiente(const TCatalogoNFSe& c, std::string_view M, std::string_view P, const std::string& Prefixo,
                 bool PadraoNacional, TEnderecosAmbiente& e) {
  LerEnderecos(c, SecaoDosEnderecos(c, M, P, Prefixo, PadraoNacional), Prefixo, e);
  e.LinkURL = c.ReadString(M, Prefixo + "LinkURL");
  e.XMLNameSpace = c.ReadString(M, Prefixo + "XMLNameSpace");
  e.NameSpace = c.ReadString(M, Prefixo + "NameSpace");
  e.SoapAction = c.ReadString(M, Prefixo + "SoapAction");

  // Under the national standard the provider's link replaces the municipality's even when the
  // provider's is empty; the other three names keep a municipal value.
  if (e.LinkURL.empty() || PadraoNacional) e.LinkURL = c.ReadString(P, Prefixo + "LinkURL");
  if (e.XMLNameSpace.empty()) e.XMLNameSpace = c.ReadString(P, Prefixo + "XMLNameSpace");
  if (e.NameSpace.empty()) e.NameSpace = c.ReadString(P, Prefixo + "NameSpace");
  if (e.SoapAction.empty()) e.SoapAction = c.ReadString(P, Prefixo + "SoapAction");
}

}  // namespace

TServicosCatalogo LerServicosCatalogo(const TCatalogoNFSe& Catalogo, std::string_view CodIBGE,
                                      std::string_view xProvedor, TnfseProvedor Provedor) {
  TServicosCatalogo r;
  const bool nacional = Provedor == proPadraoNacional;
  LerAmbiente(Catalogo, CodIBGE, xProvedor, "Pro", nacional, r.Producao);
  LerAmbiente(Catalogo, CodIBGE, xProvedor, "Hom", nacional, r.Homologacao);
  r.Params = Catalogo.ReadString(CodIBGE, "Params");
  // Params is taken whole from one section; a municipal value replaces the provider's and is not
  // merged with it.
  if (r.Params.empty()) r.Params = Catalogo.ReadString(xProvedor, "Params");
  return r;
}

TOrigemCatalogo OrigemDoEndereco(const TCatalogoNFSe& Catalogo, std::string_view CodIBGE, std::string_view xProvedor,
                                 TnfseProvedor Provedor, bool AHomologacao, std::string_view ASufixo) {
  const std::string prefixo = AHomologacao ? "Hom" : "Pro";
  TOrigemCatalogo r;
  r.Secao = std::string(SecaoDosEnderecos(Catalogo, CodIBGE, xProvedor, prefixo, Provedor == proPadraoNacional));
  // Needs the section chosen just above. For "GerarNFSe" in homologation, a section without
  // "HomGerarNFSe" gives the key "HomRecepcionar", and the line looked up next is that key's.
  r.Chave = ChaveDoEndereco(Catalogo, r.Secao, prefixo, ASufixo);
  r.Linha = Catalogo.LinhaDoValor(r.Secao, r.Chave);
  return r;
}

}  // namespace vexa
