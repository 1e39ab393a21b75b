// The invoice of a municipality on the national standard: one DPS stated from the note,
// the branch and the installation's settings, the same for every provider name.
//
// Every element the DPS takes has its source here, and nothing else reaches it: no fixed
// choice or fill-in of a name's builder (a default CEP, "NAO INFORMADO", "S/N", the
// branch's municipality for the taker's, a country). What the DPS cannot carry as the
// note states it stops the note before anything is built, naming the column, the
// branch's field or the setting that says it.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "PadraoNacional.Comum.hpp"
#include "PadraoNacional.GravarXml.hpp"
#include "PadraoNacional.Incidencia.hpp"
#include "QuorvaneConfig.hpp"
#include "VexaBase.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConversao.Provedor.hpp"
#include "VexaNFSeXConversao.TOM.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.Math.hpp"
#include "VexaUtil.Strings.hpp"
#include "uConfigComponente.hpp"
#include "uNotaServico.Linha.hpp"
#include "uPrincipal.hpp"

namespace quorvane::nota {

using namespace vexa;
using namespace vexa::platform;

namespace {

// Digits only, from AMinimo (at least 1) to AMaximo of them.
bool SoDigitos(const std::string& ATexto, size_t AMinimo, size_t AMaximo) {
  return ATexto.size() >= AMinimo && ATexto.size() <= AMaximo && StrIsNumber(ATexto);
}

size_t Caracteres(const std::string& ATexto) { return Utf8ToCodePoints(ATexto).size(); }

constexpr const char* kCorrijaCadastro = " Corrija o cadastro e execute de novo.";

[[noreturn]] void Recusar(const TfrmPrincipal& f, const std::string& AMotivo, const char* AFim = kCorrijaCadastro) {
  throw EVexaException("A nota " + IntToStr(f.vNotaServico) + " não pode ir pelo padrão nacional: " + AMotivo + AFim);
}

std::string Lista(const std::vector<std::string>& AItens) {
  std::string r;
  for (size_t i = 0; i < AItens.size(); ++i)
    r += (i == 0 ? "" : i + 1 == AItens.size() ? " e " : ", ") + AItens[i];
  return r;
}

std::string Dinheiro(double AValor) { return TfrmPrincipal::FormatCurrOkj(AValor); }

// The code a note's integer column states (NULL: 0).
int64_t Codigo(const TLinha& c, const char* AColuna) {
  const TVexaDbValue& v = c.V(AColuna);
  return v.IsNull() ? 0 : v.AsInteger();
}

// ---- The branch

// The Simples Nacional as the branch's tax-regime code states it (the codes of the NF-e's
// CRT): 3 not optant, 1 the ME/EPP, 2 the ME/EPP over the sublimit, 4 the MEI.
TOptanteSN OptanteDaFilial(const TfrmPrincipal& f) {
  const std::string regime = Trim(f.vRegime);
  if (regime == "1" || regime == "2") return osnOptanteMEEPP;
  if (regime == "3") return osnNaoOptante;
  if (regime == "4") return osnOptanteMEI;
  Recusar(f, "FILIAL.CODIGO_REGIME_TRIBUTARIO da filial " + IntToStr(f.vCodFilial) + " tem \"" + regime +
                 "\", e a DPS nacional diz a situação da filial perante o Simples Nacional (opSimpNac): "
                 "use 1 (optante ME/EPP), 2 (optante ME/EPP acima do sublimite), 3 (não optante) ou 4 (optante MEI).");
}

// The environment the branch states: 1 production, 2 homologation; nothing else is taken
// for either (a DPS in the wrong one is a real invoice, or none).
TVexaTipoAmbiente AmbienteDaFilial(const TfrmPrincipal& f) {
  if (const std::optional<TVexaTipoAmbiente> ambiente = AmbienteDeEmissao(f.vAmbienteNFSE)) return *ambiente;
  Recusar(f, "FILIAL.AMBIENTE_NFSE da filial " + IntToStr(f.vCodFilial) + " tem " + IntToStr(f.vAmbienteNFSE) +
                 ", e a DPS nacional diz o ambiente (tpAmb): use 1 (produção) ou 2 (homologação).");
}

// The special regime of the note in the national codes: the ABRASF codes that have one
// take it (1 microempresa municipal, 2 estimativa, 3 sociedade de profissionais, 4
// cooperativa); 5 (MEI) and 6 (ME/EPP) are no special regime of the ISSQN but the
// Simples Nacional, which the DPS states by opSimpNac from the branch; 0 or none: none.
TnfseRegimeEspecialTributacao RegimeEspecial(TfrmPrincipal& f, const TLinha& c, TOptanteSN AOptante) {
  const int64_t codigo = Codigo(c, "RegimeEspecialTributacao");
  if (codigo >= 1 && codigo <= 4) return static_cast<TnfseRegimeEspecialTributacao>(codigo);
  if (codigo == 5 || codigo == 6) {
    const bool mei = codigo == 5;
    if ((mei && AOptante != osnOptanteMEI) || (!mei && AOptante != osnOptanteMEEPP))
      f.AdicionarLog("ATENÇÃO: " + ColunaDaNota(f, "RegimeEspecialTributacao") + " da nota " +
                     IntToStr(f.vNotaServico) + " tem " + IntToStr(codigo) + (mei ? " (MEI)" : " (ME/EPP)") +
                     ", e FILIAL.CODIGO_REGIME_TRIBUTARIO tem \"" + Trim(f.vRegime) +
                     "\": a DPS nacional diz o Simples Nacional pela filial (opSimpNac). Confira o cadastro da filial.");
    return retNenhum;
  }
  if (codigo == 0) return retNenhum;
  Recusar(f, "a coluna " + ColunaDaNota(f, "RegimeEspecialTributacao") + " tem " + IntToStr(codigo) +
                 ", que não é um regime especial de tributação: use 0 (nenhum), 1 (microempresa municipal), "
                 "2 (estimativa), 3 (sociedade de profissionais), 4 (cooperativa), 5 (MEI) ou 6 (ME/EPP).");
}

// How the ISSQN falls on the operation, as the note's nature (the ABRASF codes of
// NaturezadaOperacao) states it: taxable in the municipality or outside it (1, 2; none
// stated: taxable, as every name takes it), immune (4: the DPS's own form, without the
// kind of immunity, which it leaves optional). An exemption (3) and a suspended
// exigibility (5, 6) the DPS states with what the note does not hold: they stop the note.
TtribISSQN Natureza(const TfrmPrincipal& f, const TLinha& c) {
  const int64_t natureza = Codigo(c, "NaturezadaOperacao");
  const std::string coluna = "a coluna " + ColunaDaNota(f, "NaturezadaOperacao") + " tem " + IntToStr(natureza);
  const char* const portal = " Emita essa nota pelo portal nacional.";
  switch (natureza) {
    case 0:
    case 1:
    case 2: return tiOperacaoTributavel;
    case 4: return tiImunidade;
    case 3:
      Recusar(f, coluna + " (isenção), e a DPS nacional leva a isenção como benefício municipal, com o número do "
                     "benefício no cadastro do município (BM/nBM), que a nota não tem.",
              portal);
    case 5:
    case 6:
      Recusar(f, coluna + " (exigibilidade suspensa por " +
                     (natureza == 5 ? "decisão judicial" : "procedimento administrativo") +
                     "), e a DPS nacional leva a exigibilidade suspensa com o número do processo (exigSusp/nProcesso), "
                     "que a nota não tem.",
              portal);
    default:
      Recusar(f, coluna + ", que não é uma natureza da operação: use 1 (tributação no município), 2 (tributação "
                     "fora do município), 3 (isenção), 4 (imune), 5 ou 6 (exigibilidade suspensa).");
  }
}

// ---- Texts

// A text of the note and the element of the DPS it goes into, with the most characters
// the element takes.
struct TTexto {
  const char* Coluna;
  const char* Elemento;
  size_t Maximo;
};

void ConferirTamanho(const TfrmPrincipal& f, const TTexto& ATexto, const std::string& AValor) {
  const size_t n = Caracteres(AValor);
  if (n <= ATexto.Maximo) return;
  Recusar(f, "a coluna " + ColunaDaNota(f, ATexto.Coluna) + " tem " + std::to_string(n) + " caracteres, e o campo " +
                 ATexto.Elemento + " da DPS nacional leva até " + std::to_string(ATexto.Maximo) + ".");
}

// ---- The taker

// Whether a code of 7 digits is a municipality's IBGE code.
bool MunicipioExiste(const std::string& ACodigo) {
  return SoDigitos(ACodigo, 7, 7) && !CodIBGEToCodTOM(static_cast<int32_t>(StrToInt64(ACodigo))).empty();
}

// The place abroad a note states where the DPS takes a municipality's IBGE code.
constexpr const char* kExterior = "9999999";

// The mark of a taker abroad the note states (its UfTomador AUf "EX", or its municipality
// AMunicipio 9999999), as the messages name it; empty for a taker in Brazil.
std::string TomadorNoExterior(const TfrmPrincipal& f, const std::string& AUf, const std::string& AMunicipio) {
  if (UpperCase(AUf) == "EX") return ColunaDaNota(f, "UfTomador") + " \"EX\"";
  if (AMunicipio == kExterior)
    return ColunaDaNota(f, "CodigoMunicipioTomador") + " (LOCALIDADE.COD_IBGE_CIDADE) " + kExterior;
  return {};
}

// The taker's address as the note states it: whole, or not at all. AExterior gets where
// the note marks a taker abroad that has no address.
void EnderecoDoTomador(const TfrmPrincipal& f, const TLinha& c, TEndereco& e, std::string& AExterior) {
  const std::string logradouro = Trim(c.Txt("EnderecoTomador"));
  const std::string numero = Trim(c.Txt("NumeroTomador"));
  const std::string complemento = Trim(c.Txt("ComplementoTomador"));
  const std::string bairro = Trim(c.Txt("BairroTomador"));
  const std::string municipio = Trim(c.Txt("CodigoMunicipioTomador"));
  const std::string cep = Trim(c.Txt("CepTomador"));
  const std::string uf = UpperCase(Trim(c.Txt("UfTomador")));
  const std::string municipioColuna = ColunaDaNota(f, "CodigoMunicipioTomador") + " (LOCALIDADE.COD_IBGE_CIDADE)";
  const std::string exterior = TomadorNoExterior(f, uf, municipio);
  // No address stated: the DPS goes without one (its address is optional). The state
  // alone names no address (the DPS takes it from the municipality); nor does the mark of
  // a taker abroad (UfTomador EX, municipality 9999999), whose address the DPS would state
  // with its country: such a taker goes without address, and the log says so.
  if (logradouro.empty() && numero.empty() && complemento.empty() && bairro.empty() &&
      (municipio.empty() || municipio == kExterior) && cep.empty()) {
    AExterior = exterior;
    return;
  }
  if (!exterior.empty())
    Recusar(f, "o tomador tem endereço no exterior (" + exterior +
                   "), e a DPS nacional leva o endereço de um tomador do exterior com o país dele, que a nota não "
                   "tem.",
            " Emita essa nota pelo portal nacional.");
  std::vector<std::string> faltam;
  const std::pair<const std::string*, const char*> exigidos[] = {{&logradouro, "EnderecoTomador"},
                                                                 {&numero, "NumeroTomador"},
                                                                 {&bairro, "BairroTomador"}};
  for (const auto& [valor, coluna] : exigidos)
    if (valor->empty()) faltam.push_back(ColunaDaNota(f, coluna));
  if (municipio.empty()) faltam.push_back(municipioColuna);
  if (cep.empty()) faltam.push_back(ColunaDaNota(f, "CepTomador"));
  if (!faltam.empty())
    Recusar(f, "o endereço do tomador está incompleto: falta" + std::string(faltam.size() > 1 ? "m " : " ") +
                   Lista(faltam) + ". A DPS nacional leva o endereço inteiro (logradouro, número, bairro, município "
                   "e CEP; o complemento é opcional) ou nenhum: complete o endereço, ou deixe em branco todas as "
                   "colunas do endereço do tomador.",
            " Execute de novo depois de corrigir.");
  if (!SoDigitos(municipio, 7, 7))
    Recusar(f, municipioColuna + " tem \"" + municipio +
                   "\", e o município do tomador na DPS nacional (cMun) é o código IBGE de 7 dígitos.");
  if (!MunicipioExiste(municipio))
    Recusar(f, municipioColuna + " tem " + municipio +
                   ", que não é o código IBGE de um município, e o município do tomador na DPS nacional (cMun) é o "
                   "código IBGE dele (9999999, sem o endereço: um tomador no exterior).");
  std::string digitos;
  for (char ch : cep)
    if (ch != '-' && ch != '.' && ch != ' ') digitos += ch;
  if (!SoDigitos(digitos, 8, 8))
    Recusar(f, "a coluna " + ColunaDaNota(f, "CepTomador") + " tem \"" + cep +
                   "\", e o CEP da DPS nacional tem 8 dígitos (como 78005-000 ou 78005000).");
  static const TTexto kTextos[] = {{"EnderecoTomador", "xLgr", 255},
                                   {"NumeroTomador", "nro", 60},
                                   {"ComplementoTomador", "xCpl", 156},
                                   {"BairroTomador", "xBairro", 60}};
  const std::string* valores[] = {&logradouro, &numero, &complemento, &bairro};
  for (size_t i = 0; i < std::size(kTextos); ++i) ConferirTamanho(f, kTextos[i], *valores[i]);
  e.Endereco = logradouro;
  e.Numero = numero;
  e.Complemento = complemento;
  e.Bairro = bairro;
  e.CodigoMunicipio = municipio;
  e.CEP = digitos;
  e.UF = uf;
}

TDadosTomador Tomador(TfrmPrincipal& f, const TLinha& c, const std::string& ADocumento) {
  TDadosTomador t;
  // Only the installation's setting leaves the document out, for every name alike.
  t.IdentificacaoTomador.CpfCnpj = Trim(f.vVALIDAR_CPF_COMANDA_NFSE) == "N" ? std::string() : ADocumento;
  t.IdentificacaoTomador.Tipo = t.IdentificacaoTomador.TipoPeloDocumento(true);
  t.IdentificacaoTomador.InscricaoMunicipal = Trim(c.Txt("InscricaoMunicipalTomador"));
  t.RazaoSocial = Trim(c.Txt("RazaoSocialTomador"));
  t.TomadorExterior = snNao;
  std::string exterior;
  EnderecoDoTomador(f, c, t.Endereco, exterior);
  const std::string telefone = Trim(c.Txt("TelefoneTomador"));
  t.Contato.Telefone = OnlyNumber(telefone);
  t.Contato.Email = Trim(c.Txt("EmailTomador"));
  if (!telefone.empty() && !SoDigitos(t.Contato.Telefone, 6, 20))
    Recusar(f, "a coluna " + ColunaDaNota(f, "TelefoneTomador") + " tem \"" + telefone +
                   "\", e o telefone da DPS nacional tem de 6 a 20 dígitos (com o DDD).");
  static const TTexto kRazao{"RazaoSocialTomador", "xNome", 300};
  static const TTexto kInscricao{"InscricaoMunicipalTomador", "IM", 15};
  static const TTexto kEmail{"EmailTomador", "email", 80};
  ConferirTamanho(f, kRazao, t.RazaoSocial);
  ConferirTamanho(f, kInscricao, t.IdentificacaoTomador.InscricaoMunicipal);
  ConferirTamanho(f, kEmail, t.Contato.Email);
  // A taker the note states anything of is named: the DPS's taker group requires the name.
  std::vector<std::string> dados;
  if (!t.IdentificacaoTomador.CpfCnpj.empty()) dados.push_back(ColunaDaNota(f, "CnpjTomador"));
  if (!t.IdentificacaoTomador.InscricaoMunicipal.empty()) dados.push_back(ColunaDaNota(f, "InscricaoMunicipalTomador"));
  if (!t.Endereco.Endereco.empty()) dados.push_back("o endereço");
  if (!telefone.empty()) dados.push_back(ColunaDaNota(f, "TelefoneTomador"));
  if (!t.Contato.Email.empty()) dados.push_back(ColunaDaNota(f, "EmailTomador"));
  if (t.RazaoSocial.empty() && !dados.empty())
    Recusar(f, "o tomador tem " + Lista(dados) + " mas não tem nome (" + ColunaDaNota(f, "RazaoSocialTomador") +
                   "), que a DPS nacional exige de todo tomador informado.");
  if (!exterior.empty() && !t.RazaoSocial.empty())
    f.AdicionarLog("ATENÇÃO: o tomador da nota " + IntToStr(f.vNotaServico) + " está no exterior (" + exterior +
                   ") e a nota não tem o endereço dele: a DPS nacional o leva pelo nome, sem endereço" +
                   (t.IdentificacaoTomador.CpfCnpj.empty() ? " e sem NIF (cNaoNIF 0, não informado)" : "") +
                   " (o endereço do exterior vai com o país, que a nota não tem).");
  return t;
}

// ---- The municipality of incidence

// What the municipality catalogues say of a municipality: whether it issues through the
// national standard (the installation's catalogue first, then the one embedded in the
// program, as far as each names its provider), its name, and where that was read.
struct TMunicipioNoCatalogo {
  enum class TAdesao : uint8_t { Nacional, ForaDoNacional, Desconhecida };
  TAdesao Adesao = TAdesao::Desconhecida;
  std::string Nome;    // "Sao Paulo/SP": its name and state as a catalogue writes them
  std::string Origem;  // the catalogue, section and line that said it
  // When neither said: what each catalogue holds of it, and what would say it.
  std::string Falta;
  std::string Linha;
};

TMunicipioNoCatalogo MunicipioNoCatalogo(TfrmPrincipal& f, const std::string& ACodigo) {
  const TConfiguracoesNFSe& conf = f.VexaNFSeX1->Configuracoes();
  const std::string arquivo = conf.Arquivos().IniServicos();
  std::error_code erro;
  const bool daInstalacao = !arquivo.empty() && std::filesystem::exists(arquivo, erro);
  const std::shared_ptr<const TCatalogoNFSe> embutido = CatalogoNFSe({}, "", conf.WebServices().ResourceName);
  // Each catalogue, with its name in the messages: whole, and short.
  struct TCatalogo {
    std::shared_ptr<const TCatalogoNFSe> Catalogo;
    std::string Nome, Curto;
  };
  std::vector<TCatalogo> catalogos;
  if (daInstalacao)
    catalogos.push_back({CatalogoDaConfiguracao(conf), "o catálogo da instalação " + arquivo,
                         "o da instalação (" + arquivo + ")"});
  catalogos.push_back({embutido, "o catálogo embutido no programa", "o embutido no programa"});
  TMunicipioNoCatalogo r;
  for (const TCatalogo& c : catalogos) {
    const std::string municipio = Trim(c.Catalogo->ReadString(ACodigo, "Nome"));
    const std::string uf = Trim(c.Catalogo->ReadString(ACodigo, "UF"));
    if (!municipio.empty()) {
      r.Nome = municipio + (uf.empty() ? std::string() : "/" + uf);
      break;
    }
  }
  std::vector<std::string> faltas;
  for (const auto& [catalogo, nome, curto] : catalogos) {
    const std::string provedor = Trim(catalogo->ReadString(ACodigo, "Provedor"));
    const std::string linha = catalogo->ValueExists(ACodigo, "Provedor")
                                  ? ", linha " + std::to_string(catalogo->LinhaDoValor(ACodigo, "Provedor"))
                                  : std::string();
    if (!provedor.empty()) {
      const TnfseProvedor p = StrToProvedor(provedor);
      // A name that is no provider says nothing, and the next catalogue does not speak for it.
      if (p == proNenhum) {
        faltas.push_back(curto + " diz Provedor=" + provedor + " na seção [" + ACodigo + "]" + linha +
                         ", que não é o nome de um provedor");
        break;
      }
      r.Adesao = p == proPadraoNacional ? TMunicipioNoCatalogo::TAdesao::Nacional
                                        : TMunicipioNoCatalogo::TAdesao::ForaDoNacional;
      r.Origem = nome + ", seção [" + ACodigo + "]" + linha + ": Provedor=" + provedor;
      return r;
    }
    faltas.push_back(!catalogo->SectionExists(ACodigo) ? curto + " não tem a seção [" + ACodigo + "]"
                     : linha.empty() ? curto + " tem a seção [" + ACodigo + "] sem o Provedor"
                                     : curto + " tem Provedor vazio na seção [" + ACodigo + "]" + linha);
  }
  if (!daInstalacao) faltas.insert(faltas.begin(), "o da instalação (" + arquivo + ") não existe");
  r.Falta = Lista(faltas);
  // The line goes into the installation's catalogue, which replaces the embedded one whole:
  // without one, it is made from a copy of the embedded catalogue.
  r.Linha = (daInstalacao ? "Escreva na seção [" + ACodigo + "] do catálogo da instalação"
                          : "Faça o catálogo da instalação de uma cópia do embutido (seção 6.1 do guia de "
                            "instalação) e escreva na seção [" + ACodigo + "] dele") +
            " a linha Provedor=PadraoNacional, se o município emite pelo padrão nacional, ou Provedor= e o nome do "
            "provedor dele, se não.";
  return r;
}

// The municipality as the messages name it: "3550308 (Sao Paulo/SP)".
std::string MunicipioComNome(const std::string& ACodigo, const TMunicipioNoCatalogo& ACatalogo) {
  return ACodigo + (ACatalogo.Nome.empty() ? std::string() : " (" + ACatalogo.Nome + ")");
}

// The subitem of the service list a national service code names ("060101": "06.01").
std::string SubitemDoServico(const std::string& ANacional) {
  return ANacional.size() >= 4 ? ANacional.substr(0, 2) + "." + ANacional.substr(2, 2) : ANacional;
}

// Where the law puts the ISSQN of the note's service (the LC 116/2003, art. 3, by the
// subitem of its national code), as far as the note states it: the municipality's IBGE code
// (empty when the note states none) and the column that states it (empty for the branch's).
// A service due in each municipality along an extension (03.04, 22.01) is due, for the
// national service, where the DPS says it was provided: the DPS states one place only.
struct TIncidencia {
  TIncidenciaSubitem Regra;
  std::string Subitem;  // "06.01"
  std::string Municipio;
  std::string Coluna;
};

TIncidencia IncidenciaDaNota(const TfrmPrincipal& f, const std::string& ANacional, const std::string& ALocal,
                             const TDadosTomador& ATomador) {
  TIncidencia r;
  r.Regra = IncidenciaDoServico(ANacional);
  r.Subitem = SubitemDoServico(ANacional);
  switch (r.Regra.Local) {
    case TLocalIncidencia::EstabelecimentoPrestador: r.Municipio = IntToStr(f.vMunicipioIBGE); break;
    case TLocalIncidencia::LocalDaPrestacao:
    case TLocalIncidencia::ProporcionalExtensao:
      r.Municipio = ALocal;
      r.Coluna = ColunaDaNota(f, "MunicipioPrestacaoServico");
      break;
    case TLocalIncidencia::EstabelecimentoTomador:
      r.Municipio = ATomador.Endereco.CodigoMunicipio;
      r.Coluna = ColunaDaNota(f, "CodigoMunicipioTomador") + " (LOCALIDADE.COD_IBGE_CIDADE)";
      break;
  }
  return r;
}

// "o ISS do subitem 07.10 (NOTA_SERVICO.ItemListaServico 071002) é devido conforme a LC
// 116/2003 art. 3 VII ("local da execução ...")".
std::string DevidoConformeALei(const TfrmPrincipal& f, const TIncidencia& AIncidencia, const std::string& ANacional) {
  return "o ISS do subitem " + AIncidencia.Subitem + " (" + ColunaDaNota(f, "ItemListaServico") + " " + ANacional +
         ") é devido conforme a " + std::string(AIncidencia.Regra.BaseLegal) + " (\"" +
         std::string(AIncidencia.Regra.Nota) + "\")";
}

// Whether the municipality of incidence of the note is on the national system, for a branch
// outside the Simples Nacional whose ISSQN the service computes: its register then gives the
// rate, and the DPS states none (the service refuses it). The branch's municipality is (this
// route); another is as the catalogues say. Where the note states no municipality of
// incidence, or no catalogue says whether it is on the national system, the note stops.
// AFora gets the municipality and the catalogue line when it is not.
bool IncidenciaNoPadraoNacional(TfrmPrincipal& f, const TIncidencia& AIncidencia, const std::string& ANacional,
                                std::string& AFora) {
  const auto lei = [&] {
    return DevidoConformeALei(f, AIncidencia, ANacional) +
           ", e a DPS nacional de uma filial não optante do Simples Nacional leva a alíquota (pAliq) conforme o "
           "município de incidência esteja ou não no padrão nacional";
  };
  const std::string filial = IntToStr(f.vMunicipioIBGE);
  if (AIncidencia.Municipio == filial) return true;
  if (AIncidencia.Municipio.empty())
    Recusar(f, lei() + ": a nota não diz o município do tomador (" + ColunaDaNota(f, "CodigoMunicipioTomador") +
                   "). Informe o endereço do tomador.",
            " Execute de novo depois de corrigir.");
  const TMunicipioNoCatalogo m = MunicipioNoCatalogo(f, AIncidencia.Municipio);
  switch (m.Adesao) {
    case TMunicipioNoCatalogo::TAdesao::Nacional: return true;
    case TMunicipioNoCatalogo::TAdesao::ForaDoNacional:
      AFora = "o município de incidência, " + MunicipioComNome(AIncidencia.Municipio, m) + " (" + AIncidencia.Coluna +
              "), não está no padrão nacional: " + m.Origem;
      return false;
    case TMunicipioNoCatalogo::TAdesao::Desconhecida: break;
  }
  Recusar(f, "o ISS do subitem " + AIncidencia.Subitem + " (" + ColunaDaNota(f, "ItemListaServico") + " " +
                 ANacional + ") é devido no município " + MunicipioComNome(AIncidencia.Municipio, m) + ", o de " +
                 AIncidencia.Coluna + ", conforme a " + std::string(AIncidencia.Regra.BaseLegal) +
                 ", e a DPS nacional de uma filial não optante do Simples Nacional leva a alíquota (pAliq) só se esse "
                 "município não está no padrão nacional, o que nenhum catálogo de municípios diz: " + m.Falta + ". " +
                 m.Linha,
          " Execute de novo depois de corrigir.");
}

// What the note says of its ISSQN that the DPS does not carry, against where the law puts
// it: the nature of the operation (taxed in the municipality, 1, or outside it, 2), which
// the national service does not take, and a service due along an extension, which the DPS
// states in one municipality only. Lines of the log ("ATENÇÃO: ..."); the note goes.
std::vector<std::string> AvisosDaIncidencia(TfrmPrincipal& f, const TLinha& c, const TIncidencia& AIncidencia,
                                            const std::string& ANacional) {
  std::vector<std::string> r;
  if (AIncidencia.Municipio.empty()) return r;
  const std::string filial = IntToStr(f.vMunicipioIBGE);
  const bool naFilial = AIncidencia.Municipio == filial;
  const auto onde = [&] {
    const std::string municipio =
        MunicipioComNome(AIncidencia.Municipio, MunicipioNoCatalogo(f, AIncidencia.Municipio));
    return naFilial ? "no município da filial, " + municipio
                    : "em " + municipio + ", o de " + AIncidencia.Coluna + ", não no da filial (" + filial + ")";
  };
  const int64_t natureza = Codigo(c, "NaturezadaOperacao");
  if ((natureza == 1 && !naFilial) || (natureza == 2 && naFilial))
    r.push_back("ATENÇÃO: " + ColunaDaNota(f, "NaturezadaOperacao") + " da nota " + IntToStr(f.vNotaServico) + " tem " +
                IntToStr(natureza) + (natureza == 1 ? " (tributação no município)" : " (tributação fora do município)") +
                ", e " + DevidoConformeALei(f, AIncidencia, ANacional) + ": " + onde() +
                ". A DPS nacional não leva a natureza da operação, e o serviço nacional apura o ISS no município de "
                "incidência que a lei diz. Confira a natureza da operação e o serviço da nota.");
  if (AIncidencia.Regra.Local == TLocalIncidencia::ProporcionalExtensao)
    r.push_back("ATENÇÃO: " + DevidoConformeALei(f, AIncidencia, ANacional) +
                ", e a DPS nacional leva um local da prestação só, que o serviço nacional toma como o município de "
                "incidência: o ISS da nota " + IntToStr(f.vNotaServico) + " é todo devido " + onde() +
                ". Se a extensão passa por mais de um município, emita uma nota para cada um, com a parte do valor "
                "que cabe a ele e o código dele em " + ColunaDaNota(f, "MunicipioPrestacaoServico") + ".");
  return r;
}

// ---- Amounts

// The settings of the national DPS in quorvane.conf, and where they are for the messages.
struct TConfiguracaoNacional {
  TQuorvaneConfig Valores;
  std::string Onde;  // " em <file>, seção [PadraoNacional]"
};

TConfiguracaoNacional ConfiguracaoNacional(TfrmPrincipal& f) {
  const std::string arquivo = f.PastaPrograma() + kArquivoConfig;
  return {TQuorvaneConfig::Carregar(arquivo), " em " + arquivo + ", seção [PadraoNacional]"};
}

constexpr const char* kDepoisDeConfigurar = " Execute de novo depois de configurar.";

// What quorvane.conf states of the PIS and the COFINS for the DPS: their tax situation
// code and the note's column that holds their base.
struct TPisCofins {
  TCST CST = cst00;
  std::string BaseColuna;
};

TPisCofins PisCofinsDaConfiguracao(TfrmPrincipal& f, const TConfiguracaoNacional& AConfig, const std::string& AValores) {
  const TQuorvaneConfig& cfg = AConfig.Valores;
  const std::string& onde = AConfig.Onde;
  if (cfg.CSTPisCofins.empty() || cfg.BasePisCofins.empty())
    Recusar(f, "a nota tem " + AValores + ", e a DPS nacional só leva o PIS, a COFINS e a retenção da CSLL no grupo "
                   "do PIS/COFINS, com o código da situação tributária deles (CST) e a base de cálculo, que a nota "
                   "não tem: informe-os" + onde +
                   ", chaves CSTPisCofins (2 dígitos, por exemplo 01) e BasePisCofins (ValorServicos ou "
                   "BaseCalculo: a coluna da nota que tem a base).",
            kDepoisDeConfigurar);
  TPisCofins r;
  bool ok = false;
  r.CST = StrToCST(ok, cfg.CSTPisCofins);
  if (!ok || cfg.CSTPisCofins.size() != 2)
    Recusar(f, "CSTPisCofins" + onde + " tem \"" + cfg.CSTPisCofins +
                   "\", que não é um código de situação tributária do PIS/COFINS da DPS nacional (2 dígitos, como 01, "
                   "02, 49 ou 99).",
            kDepoisDeConfigurar);
  for (const char* coluna : {"ValorServicos", "BaseCalculo"})
    if (CompareText(cfg.BasePisCofins, coluna) == 0) r.BaseColuna = coluna;
  if (r.BaseColuna.empty())
    Recusar(f, "BasePisCofins" + onde + " tem \"" + cfg.BasePisCofins +
                   "\": use ValorServicos ou BaseCalculo (a coluna da nota que tem a base do PIS/COFINS).",
            kDepoisDeConfigurar);
  return r;
}

// A percentage of the settings: digits with at most two decimals (',' or '.'), from 0 to
// AMaximo (above zero when APositivo); false when the text is none.
bool LerPercentual(const std::string& ATexto, double AMaximo, bool APositivo, double& AValor) {
  const size_t marca = ATexto.find_first_of(",.");
  const std::string inteiro = ATexto.substr(0, marca);
  const std::string casas = marca == std::string::npos ? std::string() : ATexto.substr(marca + 1);
  if (!SoDigitos(inteiro, 1, 3) || (marca != std::string::npos && !SoDigitos(casas, 1, 2))) return false;
  double v = 0;
  if (!TentarStringToFloat(ATexto, v) || v > AMaximo || (APositivo && v <= 0)) return false;
  AValor = v;
  return true;
}

// The approximate taxes of the DPS (totTrib), in the form the service takes for the
// branch's Simples Nacional: the MEI states none (indTotTrib); the ME/EPP the percentage of
// the Simples Nacional (pTotTribSN); a branch outside it the federal, state and municipal
// percentages of Lei 12.741/2012 (pTotTrib). Neither the note nor the branch holds them:
// the installation's settings do, and without them the note stops, naming them.
TtotTrib TotalDosTributos(const TfrmPrincipal& f, TOptanteSN AOptante, const TConfiguracaoNacional& AConfig) {
  TtotTrib t;
  if (AOptante == osnOptanteMEI) return t;
  const TQuorvaneConfig& cfg = AConfig.Valores;
  const std::string filial = "a filial " + IntToStr(f.vCodFilial) + " (FILIAL.CODIGO_REGIME_TRIBUTARIO \"" +
                             Trim(f.vRegime) + "\")";
  struct TChave {
    const char* Nome;
    const std::string* Texto;
    double* Valor;
  };
  std::vector<TChave> chaves;
  double maximo = 100;
  bool positivo = false;
  std::string falta;
  if (AOptante == osnOptanteMEEPP) {
    t.indTotTrib = indSim;
    chaves = {{"PercentualTributosSN", &cfg.PercentualTributosSN, &t.pTotTribSN}};
    // pTotTribSN has two digits before its decimals.
    maximo = 99.99;
    positivo = true;
    falta = filial + " é optante do Simples Nacional ME/EPP, e a DPS nacional dela leva o percentual aproximado dos "
                     "tributos do Simples Nacional (pTotTribSN), que nem a nota nem a filial têm: informe-o" +
            AConfig.Onde + ", chave PercentualTributosSN (por exemplo 6,00).";
  } else {
    chaves = {{"PercentualTributosFederais", &cfg.PercentualTributosFederais, &t.pTotTribFed},
              {"PercentualTributosEstaduais", &cfg.PercentualTributosEstaduais, &t.pTotTribEst},
              {"PercentualTributosMunicipais", &cfg.PercentualTributosMunicipais, &t.pTotTribMun}};
    falta = filial + " não é optante do Simples Nacional, e a DPS nacional dela leva os percentuais aproximados dos "
                     "tributos federais, estaduais e municipais (pTotTrib, da Lei 12.741/2012), que nem a nota nem a "
                     "filial têm: informe-os" +
            AConfig.Onde + ", chaves PercentualTributosFederais, PercentualTributosEstaduais e "
                           "PercentualTributosMunicipais (por exemplo 13,45, 0 e 2,00).";
  }
  std::vector<std::string> ausentes;
  for (const TChave& k : chaves)
    if (k.Texto->empty()) ausentes.push_back(k.Nome);
  if (!ausentes.empty())
    Recusar(f, falta + (ausentes.size() < chaves.size() ? " Falta" + std::string(ausentes.size() > 1 ? "m " : " ") +
                                                            Lista(ausentes) + "."
                                                      : std::string()),
            kDepoisDeConfigurar);
  for (const TChave& k : chaves)
    if (!LerPercentual(*k.Texto, maximo, positivo, *k.Valor))
      Recusar(f, std::string(k.Nome) + AConfig.Onde + " tem \"" + *k.Texto +
                     "\", que não é um percentual da DPS nacional: de " + (positivo ? "0,01" : "0") + " a " +
                     Dinheiro(maximo) + ", com até 2 casas decimais (como 6,00).",
              kDepoisDeConfigurar);
  if (AOptante == osnNaoOptante && t.pTotTribFed <= 0 && t.pTotTribEst <= 0 && t.pTotTribMun <= 0)
    Recusar(f, "PercentualTributosFederais, PercentualTributosEstaduais e PercentualTributosMunicipais" +
                   AConfig.Onde + " são todos 0, e a DPS nacional de " + filial +
                   " leva os tributos aproximados da Lei 12.741/2012: informe o percentual de cada um.",
            kDepoisDeConfigurar);
  return t;
}

// The withholding code of the PIS and the COFINS for exactly what the note withholds of the
// PIS, the COFINS and the CSLL: the code of the version's table that states all three.
TtpRetPisCofins RetencaoPisCofins(bool APis, bool ACofins, bool ACsll) {
  for (const TtpRetPisCofins t : {trpcNenhumRetido, trpcPisCofinsCsllRetidos, trpcPisCofinsRetidos, trpcPisRetido,
                                  trpcCofinsRetido, trpcCofinsCsllRetidos, trpcCsllRetido, trpcPisCsllRetidos}) {
    const TRetencoesPisCofins r = RetencoesPisCofins(t);
    if (r.Pis == APis && r.Cofins == ACofins && r.Csll == ACsll) return t;
  }
  return trpcNenhum;
}

// How the ISSQN of the note goes in the DPS: the operation and the special regime read
// before, and where the service takes the rate from.
struct TIssqn {
  TtribISSQN Tributacao = tiOperacaoTributavel;
  TnfseRegimeEspecialTributacao Regime = retNenhum;
  // The provider is outside the Simples Nacional and the municipality of incidence (where
  // the law says the ISSQN of the service is due) is on the national system: its register
  // gives the rate, not the DPS.
  bool AliquotaDoCadastro = false;
  // Otherwise, why the DPS states the rate (for the message of a note that states none).
  std::string AliquotaNaDps;
};

// The amounts of the DPS, and what the service computes from them.
struct TValoresDps {
  double ValorServicos = 0, DescontoIncondicionado = 0, DescontoCondicionado = 0, ValorDeducoes = 0;
  double Aliquota = 0, BaseCalculo = 0, ValorIss = 0, ValorIssRetido = 0, ValorLiquidoNfse = 0;
  double ValorPis = 0, ValorCofins = 0, ValorInss = 0, ValorIr = 0, ValorCsll = 0;
  TnfseSituacaoTributaria IssRetido = stNormal;
  TtribMun tribMun;
  TtribFed tribFed;
  // The note's own base of calculation, where it is another than the DPS's ("ATENÇÃO: ...").
  std::string AvisoBase;
};

// The amounts as the note states them, into the DPS's values: services, discounts,
// deductions, the ISSQN's rate and withholding, and the federal withholdings. An amount
// the DPS has no place for, or can carry only with what the note does not state, stops
// the note: none is dropped. The net value the DPS leads to is the note's.
TValoresDps Valores(TfrmPrincipal& f, const TLinha& c, const TIssqn& AIssqn, const TConfiguracaoNacional& AConfig) {
  TValoresDps v;
  v.ValorServicos = c.Valor("ValorServicos");
  // An invoice declares a service provided for a value: a note of none is not issued (the
  // schema would take a vServ of 0.00, and nothing of the service says it takes one).
  if (CompararValores(v.ValorServicos, 0, kCampoValor.Casas) <= 0)
    Recusar(f, "a coluna " + ColunaDaNota(f, "ValorServicos") + " tem " + Dinheiro(v.ValorServicos) +
                   ", e a DPS nacional declara o valor do serviço prestado (vServ): uma NFS-e de valor zero não é "
                   "emitida. Informe o valor dos serviços.");
  v.DescontoIncondicionado = c.Valor("ValorDescontoIncondicionado");
  v.DescontoCondicionado = c.Valor("ValorDescontoCondicionado");
  // The partners' values are deducted unless the installation says they are not.
  const bool deduz = f.vSALAO_PARCEIRO_NAO_DEDUZIR != "S";
  v.ValorDeducoes = deduz ? c.Valor("ValorDeducoes") : 0.0;
  v.BaseCalculo = v.ValorServicos - v.ValorDeducoes - v.DescontoIncondicionado;

  const double outras = c.Valor("OutrasRetencoes");
  if (CompararValores(outras, 0, kCampoValor.Casas) > 0)
    Recusar(f, "a coluna " + ColunaDaNota(f, "OutrasRetencoes") + " tem " + Dinheiro(outras) +
                   ", e a DPS nacional não tem campo para outras retenções: diga cada retenção na sua coluna "
                   "(ValorIR, ValorINSS, ValorCSLL, ValorPIS, ValorCOFINS) ou emita a nota pelo portal nacional.");

  // The ISSQN: the operation as the note's nature states it, withheld by the taker when the
  // note says so. The rate goes where the service takes it: on a taxable operation without
  // a special regime (whose ISSQN is not computed note by note), and not from a provider
  // outside the Simples Nacional whose municipality of incidence is in the national system
  // (its register gives the rate; the note's is then the one the withholding is checked by).
  const int64_t issRetido = Codigo(c, "ISSRetido");
  const bool retido = issRetido == 1;
  const bool tributavel = AIssqn.Tributacao == tiOperacaoTributavel;
  const bool calculado = tributavel && AIssqn.Regime == retNenhum;
  const std::string colunaAliquota = ColunaDaNota(f, "AliquotaServicos");
  // The rate as the DPS carries it, with two decimals, as the service's rates are (the
  // DPS's pAliq and the register's): one stated with more stops the note wherever it
  // counts, as the DPS's rate or as the one the withholding is checked by. The checks and
  // their messages use the rate the DPS would carry.
  const double aliquota = c.Valor("AliquotaServicos");
  v.Aliquota = static_cast<double>(ValorEscrito(aliquota, 2)) / 100.0;
  if (calculado && (!AIssqn.AliquotaDoCadastro || retido) && CompararValores(aliquota, v.Aliquota, 4) != 0)
    Recusar(f, "a coluna " + colunaAliquota + " tem " + FormatFloatBr(aliquota, "0.00##") +
                   ", e o serviço nacional calcula o ISS com uma alíquota de 2 casas decimais (a da DPS, pAliq, ou a "
                   "do cadastro do município): informe a alíquota com 2 casas.");
  // Where the DPS states the rate, the service computes the ISSQN by it alone: a note
  // stating none stops (the service refuses it).
  if (calculado && !AIssqn.AliquotaDoCadastro && CompararValores(v.Aliquota, 0, 2) <= 0)
    Recusar(f, "a coluna " + colunaAliquota + " tem " + FormatFloatBr(aliquota, "0.00##") +
                   ", e a DPS nacional desta nota leva a alíquota do ISS (pAliq), com que o serviço nacional calcula "
                   "o ISS: " +
                   AIssqn.AliquotaNaDps + "; informe a alíquota do ISS do serviço.");
  v.tribMun.tribISSQN = AIssqn.Tributacao;
  v.tribMun.tpRetISSQN = retido ? trRetidoPeloTomador : trNaoRetido;
  v.tribMun.pAliq = calculado && !AIssqn.AliquotaDoCadastro ? v.Aliquota : 0.0;
  v.IssRetido = retido ? stRetencao : stNormal;

  // The withheld ISSQN as the note states it, or the note stops naming both columns: the
  // service withholds the base times the rate, and only with ISSRetido 1.
  const double valorRetido = c.Valor("ValorISSRetido");
  const std::string colunaRetido = ColunaDaNota(f, "ISSRetido");
  const std::string colunaValor = ColunaDaNota(f, "ValorISSRetido");
  if (!retido && CompararValores(valorRetido, 0, kCampoValor.Casas) != 0)
    Recusar(f, "a coluna " + colunaValor + " tem " + Dinheiro(valorRetido) + " e " + colunaRetido + " tem " +
                   IntToStr(issRetido) +
                   " (ISS não retido), e a DPS nacional só leva ISS retido pelo tomador com ISSRetido 1, que o "
                   "serviço nacional calcula: informe ISSRetido 1, ou ValorISSRetido 0.");
  if (retido && !calculado)
    Recusar(f, "a nota tem ISS retido (" + colunaRetido + " 1, " + colunaValor + " " + Dinheiro(valorRetido) +
                   ") " +
                   (tributavel ? "com regime especial de tributação (" + ColunaDaNota(f, "RegimeEspecialTributacao") +
                                     " " + IntToStr(Codigo(c, "RegimeEspecialTributacao")) + ")"
                               : "numa operação imune (" + ColunaDaNota(f, "NaturezadaOperacao") + " 4)") +
                   ", e o serviço nacional não calcula ISS nessa nota: não há ISS a reter na DPS. Informe ISSRetido "
                   "2 e ValorISSRetido 0, ou corrija o regime ou a natureza.");
  double calculadoRetido = 0;
  if (retido) {
    if (CompararValores(v.Aliquota, 0, 2) <= 0)
      Recusar(f, "a nota tem ISS retido (" + colunaRetido + " 1, " + colunaValor + " " + Dinheiro(valorRetido) +
                     ") sem alíquota (" + colunaAliquota +
                     "), e o serviço nacional calcula o ISS retido pela alíquota: informe a alíquota.");
    calculadoRetido = RoundTo5(v.BaseCalculo * v.Aliquota / 100, -2);
    if (CompararValores(valorRetido, calculadoRetido, kCampoValor.Casas) != 0)
      Recusar(f, "a coluna " + colunaValor + " tem " + Dinheiro(valorRetido) + " (" + colunaRetido +
                     " 1), e o serviço nacional retém a base de cálculo (" + Dinheiro(v.BaseCalculo) +
                     ") vezes a alíquota (" + colunaAliquota + " " + Dinheiro(v.Aliquota) + "%): " +
                     Dinheiro(calculadoRetido) + ". Informe em ValorISSRetido o valor " + Dinheiro(calculadoRetido) +
                     ", ou corrija a alíquota ou os valores da nota.");
  }

  // The federal withholdings.
  TtribFed& fed = v.tribFed;
  v.ValorInss = fed.vRetCP = c.Valor("ValorINSS");
  v.ValorIr = fed.vRetIRRF = c.Valor("ValorIR");
  v.ValorCsll = fed.vRetCSLL = c.Valor("ValorCSLL");
  v.ValorPis = c.Valor("ValorPIS");
  v.ValorCofins = c.Valor("ValorCOFINS");
  const bool pis = CompararValores(v.ValorPis, 0, kCampoValor.Casas) > 0;
  const bool cofins = CompararValores(v.ValorCofins, 0, kCampoValor.Casas) > 0;
  const bool csll = CompararValores(fed.vRetCSLL, 0, kCampoValor.Casas) > 0;
  // The note's PIS, COFINS and CSLL are withholdings (its net value is without them): the
  // code of the PIS/COFINS group says which of the three the note withholds, the CSLL alone
  // too (its own code), so the group goes with any of them.
  if (pis || cofins || csll) {
    std::vector<std::string> valores;
    if (pis) valores.push_back(ColunaDaNota(f, "ValorPIS") + " " + Dinheiro(v.ValorPis));
    if (cofins) valores.push_back(ColunaDaNota(f, "ValorCOFINS") + " " + Dinheiro(v.ValorCofins));
    if (csll) valores.push_back(ColunaDaNota(f, "ValorCSLL") + " " + Dinheiro(fed.vRetCSLL));
    const TPisCofins piscofins = PisCofinsDaConfiguracao(f, AConfig, Lista(valores));
    fed.CST = piscofins.CST;
    fed.vBCPisCofins = c.Valor(piscofins.BaseColuna.c_str());
    fed.vPis = v.ValorPis;
    fed.vCofins = v.ValorCofins;
    fed.tpRetPisCofins = RetencaoPisCofins(pis, cofins, csll);
    // The group is written with a base or a value: the CSLL alone needs the base.
    if (!pis && !cofins && CompararValores(fed.vBCPisCofins, 0, kCampoValor.Casas) <= 0)
      Recusar(f, "a nota tem " + Lista(valores) + ", e a DPS nacional diz a retenção da CSLL no grupo do PIS/COFINS "
                     "(tpRetPisCofins), que vai com a base de cálculo deles: a coluna " +
                     ColunaDaNota(f, piscofins.BaseColuna.c_str()) + " (BasePisCofins" + AConfig.Onde + ") tem " +
                     Dinheiro(fed.vBCPisCofins) + ".");
  }

  // What the service will compute from the DPS, for the checks of every builder.
  v.ValorIss = calculado ? RoundTo5(v.BaseCalculo * v.Aliquota / 100, -2) : 0.0;
  v.ValorIssRetido = calculadoRetido;
  v.ValorLiquidoNfse = v.ValorServicos - v.DescontoIncondicionado - v.DescontoCondicionado - fed.vRetCP -
                       fed.vRetIRRF - fed.vRetCSLL - fed.vPis - fed.vCofins - v.ValorIssRetido;
  const std::string nota = " da nota " + IntToStr(f.vNotaServico);
  if (CompararValores(v.BaseCalculo, 0, kCampoValor.Casas) < 0)
    throw EVexaException("Base de cálculo calculada" + nota + " negativa: " + Dinheiro(v.BaseCalculo) +
                         " (valor dos serviços menos deduções e desconto incondicionado)");
  if (CompararValores(v.ValorLiquidoNfse, 0, kCampoValor.Casas) < 0)
    throw EVexaException("Valor líquido calculado" + nota + " negativo: " + Dinheiro(v.ValorLiquidoNfse) +
                         " (valor dos serviços menos retenções, ISS retido e descontos)");
  // The DPS carries no base: the service computes it from the amounts the DPS states. A
  // note whose own base is another goes with the service's, and the log says both.
  if (!c.V("BaseCalculo").IsNull()) {
    const double base = c.Valor("BaseCalculo");
    if (CompararValores(base, v.BaseCalculo, kCampoValor.Casas) != 0)
      v.AvisoBase =
          "ATENÇÃO: " + ColunaDaNota(f, "BaseCalculo") + nota + " tem " + Dinheiro(base) +
          ", e a DPS nacional não leva a base de cálculo: o serviço nacional a calcula do valor dos serviços (" +
          ColunaDaNota(f, "ValorServicos") + " " + Dinheiro(v.ValorServicos) + ") menos " +
          (deduz ? "as deduções (" + ColunaDaNota(f, "ValorDeducoes") + " " + Dinheiro(v.ValorDeducoes) + ") e "
                 : std::string()) +
          "o desconto incondicionado (" + ColunaDaNota(f, "ValorDescontoIncondicionado") + " " +
          Dinheiro(v.DescontoIncondicionado) + ")" +
          (deduz ? std::string() : ", sem as deduções, que não vão (SALAO_PARCEIRO_NAO_DEDUZIR S)") + ": " +
          Dinheiro(v.BaseCalculo) + ". A NFS-e sai com a base " + Dinheiro(v.BaseCalculo) +
          ", e o ISS dela é calculado sobre essa base. Confira os valores da nota.";
  }
  return v;
}

}  // namespace

void MontarNotaNacional(TfrmPrincipal& f, const TLinha& c, const std::string& ADocumentoTomador,
                        const std::string& ADiscriminacao, const TNovaNFSe& ANovaNFSe, TVexaTipoAmbiente& AAmbiente) {
  // Everything is read and checked before the invoice is asked for.
  const TVexaTipoAmbiente ambiente = AmbienteDaFilial(f);

  // The DPS's identification: the note's series and number.
  // The DPS states the series trimmed (its Id is made of it): blanks at its ends are no fault.
  const std::string serie = Trim(TextoDaColuna(c.r, c.i, "SerieRPS"));
  c.Anotar("SerieRPS", serie);
  if (!SoDigitos(serie, 1, 5))
    Recusar(f, "a coluna " + ColunaDaNota(f, "SerieRPS") + " tem \"" + serie +
                   "\", e a série da DPS nacional tem de 1 a 5 dígitos, só números.");
  int64_t rps = c.Int("NumeroRPS");
  if (rps < 1) rps = f.vNotaServico;
  const std::string numero = IntToStr(rps);
  if (numero.size() > 15)
    Recusar(f, "a coluna " + ColunaDaNota(f, "NumeroRPS") + " tem " + numero +
                   ", e o número da DPS nacional tem até 15 dígitos.");

  // The provider: the note's registration, the branch's Simples Nacional.
  const std::string prestador = Trim(c.Txt("CnpjPrestador"));
  const std::string documento = OnlyNumber(prestador);
  if (documento.size() != 14 && documento.size() != 11)
    Recusar(f, "a coluna " + ColunaDaNota(f, "CnpjPrestador") + " tem \"" + prestador +
                   "\", e a DPS nacional identifica o prestador pelo CNPJ (14 dígitos) ou CPF (11).");
  const std::string inscricao = Trim(c.Txt("InscricaoMunicipalPrestador"));
  static const TTexto kInscricao{"InscricaoMunicipalPrestador", "IM", 15};
  ConferirTamanho(f, kInscricao, inscricao);
  const TOptanteSN optante = OptanteDaFilial(f);
  const TnfseRegimeEspecialTributacao regime = RegimeEspecial(f, c, optante);
  // The operation, and a special regime only on a taxable one (the service's rule).
  const TtribISSQN tributacao = Natureza(f, c);
  if (regime != retNenhum && tributacao != tiOperacaoTributavel)
    Recusar(f, "a coluna " + ColunaDaNota(f, "RegimeEspecialTributacao") + " tem " +
                   IntToStr(Codigo(c, "RegimeEspecialTributacao")) + " (um regime especial de tributação) e " +
                   ColunaDaNota(f, "NaturezadaOperacao") + " tem 4 (imune), e o serviço nacional só aceita regime "
                   "especial numa operação tributável: informe RegimeEspecialTributacao 0 ou a natureza da operação.");

  // Whether the note's ISSQN is computed by the DPS's rate or the register's (a branch
  // outside the Simples Nacional, a taxable operation without special regime, by where the
  // law puts the ISSQN).
  const bool incidenciaDecide = optante == osnNaoOptante && tributacao == tiOperacaoTributavel && regime == retNenhum;
  // Due at the taker's establishment, abroad: the DPS states where by the taker's address
  // abroad, with its country, which the note has no column for.
  if (incidenciaDecide) {
    const std::string item = Trim(TextoDaColuna(c.r, c.i, "ItemListaServico"));
    const std::string exterior = TomadorNoExterior(f, Trim(TextoDaColuna(c.r, c.i, "UfTomador")),
                                                   Trim(TextoDaColuna(c.r, c.i, "CodigoMunicipioTomador")));
    const TIncidenciaSubitem regra = IncidenciaDoServico(item);
    if (regra.Local == TLocalIncidencia::EstabelecimentoTomador && !exterior.empty())
      Recusar(f, "o ISS do subitem " + SubitemDoServico(item) + " (" + ColunaDaNota(f, "ItemListaServico") + " " + item +
                     ") é devido conforme a " + std::string(regra.BaseLegal) + " (\"" + std::string(regra.Nota) +
                     "\"), e o tomador está no exterior (" + exterior +
                     "). A DPS nacional de uma filial não optante do Simples Nacional leva a alíquota (pAliq) conforme "
                     "o município de incidência, que para esse serviço ela diz pelo endereço do tomador; o de um tomador "
                     "do exterior ela leva com o país dele (toma/end/endExt, cPais), e a nota não tem coluna para o país "
                     "do tomador, nem para o NIF dele (toma/NIF). O emissor não emite essa nota, com endereço ou sem ele.",
              " Emita essa nota pelo portal nacional, que leva o endereço e o NIF de um tomador do exterior.");
  }

  const TDadosTomador tomador = Tomador(f, c, ADocumentoTomador);

  // The service: where it was provided, its national code, its municipal code when the
  // note has one of the national layout's three digits.
  const std::string local = Trim(c.Txt("MunicipioPrestacaoServico"));
  if (!SoDigitos(local, 7, 7))
    Recusar(f, "a coluna " + ColunaDaNota(f, "MunicipioPrestacaoServico") + " tem \"" + local +
                   "\", e o local da prestação da DPS nacional (cLocPrestacao) é o código IBGE do município, com 7 "
                   "dígitos.");
  // A service provided abroad the DPS states by the country (cPaisPrestacao), not by a code.
  if (local == kExterior)
    Recusar(f, "a coluna " + ColunaDaNota(f, "MunicipioPrestacaoServico") + " tem " + kExterior +
                   " (serviço prestado no exterior), e a DPS nacional diz o local de um serviço prestado no exterior "
                   "pelo país (cPaisPrestacao, o código ISO dele), que a nota não tem: ela não tem coluna para o país "
                   "da prestação.",
            " Emita essa nota pelo portal nacional.");
  if (!MunicipioExiste(local))
    Recusar(f, "a coluna " + ColunaDaNota(f, "MunicipioPrestacaoServico") + " tem " + local +
                   ", que não é o código IBGE de um município, e o local da prestação da DPS nacional (cLocPrestacao) "
                   "é o código IBGE do município onde o serviço foi prestado (9999999: no exterior).");
  const std::string nacional = Trim(c.Txt("ItemListaServico"));
  if (!SoDigitos(nacional, 6, 6))
    Recusar(f, "a coluna " + ColunaDaNota(f, "ItemListaServico") + " tem \"" + nacional +
                   "\", e a DPS nacional leva nela o código de tributação nacional do serviço (cTribNac), "
                   "com 6 dígitos (por exemplo 060101: barbearia, cabeleireiros, manicuros e pedicuros).");
  // The description is measured as the DPS carries it: each line break one "|", without
  // repeated blanks, and without accents unless the installation keeps them.
  {
    const vexa::TConfiguracoesNFSe& conf = f.VexaNFSeX1->Configuracoes();
    const std::string dps = TNFSeW_PadraoNacional::DescricaoDaDps(
        ADiscriminacao, conf.WebServices().QuebradeLinha, QuebraDeLinhaPadraoNacional, conf.Geral().RetirarAcentos,
        conf.Geral().RetirarEspacos);
    constexpr size_t kMaximo = 2000;
    const size_t n = Caracteres(dps);
    const size_t naNota = Caracteres(ADiscriminacao);
    if (n > kMaximo)
      Recusar(f, "a coluna " + ColunaDaNota(f, "Discriminacao") + " tem " + std::to_string(naNota) + " caracteres" +
                     (n != naNota ? " (" + std::to_string(n) + " na DPS, com cada quebra de linha como um \"" +
                                        QuebraDeLinhaPadraoNacional + "\")"
                                  : std::string()) +
                     ", e o campo xDescServ da DPS nacional leva até " + std::to_string(kMaximo) + ".");
  }
  std::string municipal = Trim(c.Txt("CodigoTributacaoMunicipio"));
  if (!municipal.empty() && !SoDigitos(municipal, 3, 3)) {
    f.AdicionarLog("ATENÇÃO: " + ColunaDaNota(f, "CodigoTributacaoMunicipio") + " da nota " +
                   IntToStr(f.vNotaServico) + " tem \"" + municipal + "\", que não é um código municipal de 3 " +
                   "dígitos: a DPS nacional vai sem ele (cTribMun é opcional).");
    municipal.clear();
  }

  // The rate of a provider outside the Simples Nacional whose ISSQN the service computes
  // comes from the register of the municipality of incidence when that one is on the
  // national system.
  const TIncidencia incidencia = IncidenciaDaNota(f, nacional, local, tomador);
  TIssqn issqn;
  issqn.Tributacao = tributacao;
  issqn.Regime = regime;
  issqn.AliquotaDoCadastro =
      incidenciaDecide && IncidenciaNoPadraoNacional(f, incidencia, nacional, issqn.AliquotaNaDps);
  if (optante != osnNaoOptante)
    issqn.AliquotaNaDps = "a filial " + IntToStr(f.vCodFilial) + " é optante do Simples Nacional " +
                          "(FILIAL.CODIGO_REGIME_TRIBUTARIO \"" + Trim(f.vRegime) +
                          "\"), e o ISS dela é calculado pela alíquota da DPS onde quer que seja devido";
  const TConfiguracaoNacional configuracao = ConfiguracaoNacional(f);
  const TValoresDps valores = Valores(f, c, issqn, configuracao);
  const TtotTrib totTrib = TotalDosTributos(f, optante, configuracao);
  if (!valores.AvisoBase.empty()) f.AdicionarLog(valores.AvisoBase);
  for (const std::string& aviso : AvisosDaIncidencia(f, c, incidencia, nacional)) f.AdicionarLog(aviso);

  // The invoice, stated from what was read above and nothing else.
  AAmbiente = ambiente;
  TNFSe& n = ANovaNFSe();
  n.verAplic = VersaoAplicativoNacional();
  n.IdentificacaoRps.Numero = numero;
  n.IdentificacaoRps.Serie = serie;
  n.IdentificacaoRps.Tipo = trRPS;
  const TDateTime agora = f.Agora();
  n.DataEmissao = agora;
  n.Competencia = agora;
  n.tpEmit = tePrestador;
  n.StatusRps = srNormal;
  n.Producao = ambiente == taHomologacao ? snNao : snSim;
  n.Prestador.IdentificacaoPrestador.CpfCnpj = documento;
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = inscricao;
  // Where the DPS is issued: the branch's municipality, whose state gives the offset of
  // its times.
  n.Prestador.Endereco.CodigoMunicipio = IntToStr(f.vMunicipioIBGE);
  n.Prestador.Endereco.UF = UpperCase(Trim(f.vPrestadorUF));
  n.OptanteSN = optante;
  // An ME/EPP over the Simples Nacional's sublimit (code 2) has its federal taxes in the
  // Simples Nacional and its ISSQN outside it, as the municipality's law says: the form of
  // apportionment the DPS states for it (regApTribSN 2). The others state none.
  n.RegimeApuracaoSN = Trim(f.vRegime) == "2" ? raFederaisSN : raNenhum;
  n.OptanteSimplesNacional = optante == osnNaoOptante ? snNao : snSim;
  n.RegimeEspecialTributacao = regime;
  n.Tomador = tomador;
  n.Servico.CodigoMunicipio = local;
  n.Servico.ItemListaServico = nacional;
  n.Servico.CodigoTributacaoMunicipio = municipal;
  n.Servico.Discriminacao = ADiscriminacao;
  TValores& v = n.Servico.Valores;
  v.ValorServicos = valores.ValorServicos;
  v.DescontoIncondicionado = valores.DescontoIncondicionado;
  v.DescontoCondicionado = valores.DescontoCondicionado;
  v.ValorDeducoes = valores.ValorDeducoes;
  v.Aliquota = valores.Aliquota;
  v.BaseCalculo = valores.BaseCalculo;
  v.ValorIss = valores.ValorIss;
  v.IssRetido = valores.IssRetido;
  v.ValorIssRetido = valores.ValorIssRetido;
  v.ValorLiquidoNfse = valores.ValorLiquidoNfse;
  v.ValorPis = valores.ValorPis;
  v.ValorCofins = valores.ValorCofins;
  v.ValorInss = valores.ValorInss;
  v.ValorIr = valores.ValorIr;
  v.ValorCsll = valores.ValorCsll;
  v.tribMun = valores.tribMun;
  v.tribFed = valores.tribFed;
  v.totTrib = totTrib;
}

}  // namespace quorvane::nota

namespace quorvane {

namespace {

// The DPS's elements the national invoice states from the note, the branch or a setting,
// and where each comes from ("@" before a note's column; the others as they are). A name
// the taker and the provider share is told apart by its group where the message gives it.
struct TOrigemDoElemento {
  const char* Grupo;  // "toma", "prest", or "" for a name only one group has
  const char* Elemento;
  const char* Origem;
};

constexpr TOrigemDoElemento kOrigens[] = {
    {"toma", "CPF", "@CnpjTomador"},
    {"toma", "CNPJ", "@CnpjTomador"},
    {"toma", "IM", "@InscricaoMunicipalTomador"},
    {"prest", "CPF", "@CnpjPrestador"},
    {"prest", "CNPJ", "@CnpjPrestador"},
    {"prest", "IM", "@InscricaoMunicipalPrestador"},
    {"", "xNome", "@RazaoSocialTomador"},
    {"", "cMun", "@CodigoMunicipioTomador"},
    {"", "CEP", "@CepTomador"},
    {"", "xLgr", "@EnderecoTomador"},
    {"", "nro", "@NumeroTomador"},
    {"", "xCpl", "@ComplementoTomador"},
    {"", "xBairro", "@BairroTomador"},
    {"", "fone", "@TelefoneTomador"},
    {"", "email", "@EmailTomador"},
    {"", "serie", "@SerieRPS"},
    {"", "nDPS", "@NumeroRPS"},
    {"", "tpAmb", "FILIAL.AMBIENTE_NFSE"},
    {"", "cLocEmi", "FILIAL.COD_LOCALIDADE (LOCALIDADE.COD_IBGE_CIDADE)"},
    {"", "opSimpNac", "FILIAL.CODIGO_REGIME_TRIBUTARIO"},
    {"", "regApTribSN", "FILIAL.CODIGO_REGIME_TRIBUTARIO"},
    {"", "regEspTrib", "@RegimeEspecialTributacao"},
    {"", "cLocPrestacao", "@MunicipioPrestacaoServico"},
    {"", "cTribNac", "@ItemListaServico"},
    {"", "cTribMun", "@CodigoTributacaoMunicipio"},
    {"", "xDescServ", "@Discriminacao"},
    {"", "vServ", "@ValorServicos"},
    {"", "vDescIncond", "@ValorDescontoIncondicionado"},
    {"", "vDescCond", "@ValorDescontoCondicionado"},
    {"", "vDR", "@ValorDeducoes"},
    {"", "tribISSQN", "@NaturezadaOperacao"},
    {"", "tpRetISSQN", "@ISSRetido"},
    {"", "pAliq", "@AliquotaServicos"},
    {"", "vRetCP", "@ValorINSS"},
    {"", "vRetIRRF", "@ValorIR"},
    {"", "vRetCSLL", "@ValorCSLL"},
    {"", "vPis", "@ValorPIS"},
    {"", "vCofins", "@ValorCOFINS"},
    {"", "CST", "CSTPisCofins em [PadraoNacional] do quorvane.conf"},
    {"", "vBCPisCofins", "BasePisCofins em [PadraoNacional] do quorvane.conf"},
    {"", "pTotTribSN", "PercentualTributosSN em [PadraoNacional] do quorvane.conf"},
    {"", "pTotTribFed", "PercentualTributosFederais em [PadraoNacional] do quorvane.conf"},
    {"", "pTotTribEst", "PercentualTributosEstaduais em [PadraoNacional] do quorvane.conf"},
    {"", "pTotTribMun", "PercentualTributosMunicipais em [PadraoNacional] do quorvane.conf"},
};

bool Letra(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string ComColunaDaNotaNacional(const std::string& AMensagem, bool AProfissional) {
  std::vector<std::string> origens;
  auto anotar = [&](const TOrigemDoElemento& o) {
    const std::string origem = o.Origem[0] == '@' ? ColunaDaNota(AProfissional, o.Origem + 1) : std::string(o.Origem);
    if (std::find(origens.begin(), origens.end(), origem) == origens.end()) origens.push_back(origem);
  };
  // An element is named as a path ("infDPS/toma/end/endNac/CEP"), or as the schema
  // validator names it ("Element '{namespace}CEP'").
  for (size_t i = 0; i < AMensagem.size(); ++i) {
    const bool caminho = AMensagem[i] == '/';
    const bool validador = AMensagem[i] == '}';
    if (!caminho && !validador) continue;
    size_t fim = i + 1;
    while (fim < AMensagem.size() && Letra(AMensagem[fim])) ++fim;
    if (fim == i + 1 || (fim < AMensagem.size() && (AMensagem[fim] == '/' || AMensagem[fim] == '_'))) continue;
    if (validador && (fim >= AMensagem.size() || AMensagem[fim] != '\'')) continue;
    const std::string nome = AMensagem.substr(i + 1, fim - i - 1);
    // The group: the path's segment before the name's, when it is one.
    std::string grupo;
    if (caminho) {
      size_t ini = i;
      while (ini > 0 && Letra(AMensagem[ini - 1])) --ini;
      grupo = AMensagem.substr(ini, i - ini);
    }
    for (const TOrigemDoElemento& o : kOrigens)
      if (nome == o.Elemento && (!*o.Grupo || grupo.empty() || grupo == o.Grupo)) anotar(o);
  }
  if (origens.empty()) return AMensagem;
  std::string r = AMensagem + " [na nota: ";
  for (size_t i = 0; i < origens.size(); ++i) r += (i == 0 ? "" : ", ") + origens[i];
  return r + "]";
}

}  // namespace quorvane
