/*
 * Turns the invoice held in NFSe into a single JSON text. GerarXml starts the text output, has
 * GerarDadosNota build the object tree and appends its serialised form to ConteudoTxtLinhas;
 * GerarDadosNota calls GerarItens for the nested array. The methods share the writer's state
 * (NFSe, Usuario, ChaveAcesso and Ambiente), which has to be in place before GerarXml runs.
 * Inteiro stands apart: it is static and also serves the provider when it builds a cancellation.
 */
#include "XTRTecnologia.GravarJson.hpp"

#include <charconv>

#include "VexaBase.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_XTRTecnologia::Configuracao() { TNFSeWClass::Configuracao(); }

std::optional<int64_t> TNFSeW_XTRTecnologia::Inteiro(std::string_view ATexto) {
  const std::string t = Trim(ATexto);
  // Only digits pass, so a sign is refused too and a result is never negative: "-5" gives nothing,
  // while " 007 " gives 7.
  if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  int64_t v = 0;
  const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
  // What can still fail here is the range: twenty nines pass the digit test, but from_chars
  // reports an error and leaves v at 0, which must not be taken for the number read.
  if (erro != std::errc() || fim != t.data() + t.size()) return std::nullopt;
  return v;
}

bool TNFSeW_XTRTecnologia::GerarXml() {
  IniciarTexto("TNFSeW_XTRTecnologia");
  ConteudoTxtLinhas.push_back(GerarDadosNota()->ToJSON());
  return true;
}

std::string TNFSeW_XTRTecnologia::Token() const {
  if (Ambiente == taHomologacao && FPAOwner()) {
    // A blank parameter falls through to ChaveAcesso, so homologation works with the issuer's own
    // key where no test token is configured.
    const std::string teste = Trim(FPAOwner()->GetConfigGeral().Params().ValorParametro("TokenHomologacao"));
    if (!teste.empty()) return teste;
  }
  return ChaveAcesso;
}

std::unique_ptr<TVexaJSONObject> TNFSeW_XTRTecnologia::GerarDadosNota() {
  const TNFSe& n = *NFSe;
  const TDadosTomador& t = n.Tomador;
  const TValores& v = n.Servico.Valores;
  auto o = std::make_unique<TVexaJSONObject>();
  o->AddPair("userid", Usuario);
  o->AddPair("token", Token());
  o->AddPair("id", 0);
  o->AddPair("nr_nota", 0);
  // Year and month come from the competence, not from the emission date: a note for December 2024
  // issued on 2 January 2025 carries 2024 and 12 here.
  o->AddPair("ano", YearOf(n.Competencia));
  o->AddPair("mes", MonthOf(n.Competencia));
  o->AddPair("data_emissao", DateTimeToStr(n.DataEmissao));
  o->AddPair("valor_nota", v.ValorServicos);
  o->AddPair("obs", n.OutrasInformacoes);
  o->AddPair("cod_issqn", OnlyNumber(n.Servico.ItemListaServico));
  o->AddPair("cod_cnae", n.Servico.CodigoCnae);
  // The code table belongs to the provider; without an owner the key is still written, with an
  // empty text.
  o->AddPair("modalidade", FPAOwner() ? FPAOwner()->TipoTributacaoRPSToStr(n.TipoTributacaoRPS) : std::string());
  o->AddPair("nrrps", Inteiro(n.IdentificacaoRps.Numero).value_or(0));
  o->AddPair("nrnotasub", "");
  o->AddPair("local", n.Servico.MunicipioPrestacaoServico);
  o->AddPair("nome_tomador", t.RazaoSocial);
  o->AddPair("tinscricao", t.IdentificacaoTomador.InscricaoMunicipal);
  o->AddPair("tcnpjcpf", t.IdentificacaoTomador.CpfCnpj);
  o->AddPair("tlogradouro", t.Endereco.Endereco);
  o->AddPair("tnumero", t.Endereco.Numero);
  o->AddPair("tcomplemento", t.Endereco.Complemento);
  o->AddPair("tbairro", t.Endereco.Bairro);
  o->AddPair("tcidade", t.Endereco.xMunicipio);
  o->AddPair("tuf", t.Endereco.UF);
  // OnlyNumber has to run first, since Inteiro refuses the hyphen: "01310-100" becomes "01310100"
  // and goes out as 1310100, an integer having no leading zero.
  o->AddPair("tcep", Inteiro(OnlyNumber(t.Endereco.CEP)).value_or(0));
  o->AddPair("temail", t.Contato.Email);
  o->AddPair("tfone", t.Contato.Telefone);
  o->AddPair("valor_base", v.BaseCalculo);
  o->AddPair("valor_desc", v.DescontoCondicionado);
  o->AddPair("valor_desci", v.DescontoIncondicionado);
  o->AddPair("aliquota_iss", v.Aliquota);
  o->AddPair("valor_iss", v.ValorIss);
  o->AddPair("valor_outros", v.ValorDeducoes);
  o->AddPair("valor_inss", v.ValorInss);
  o->AddPair("valor_ir", v.ValorIr);
  o->AddPair("valor_pis", v.ValorPis);
  o->AddPair("valor_cofins", v.ValorCofins);
  o->AddPair("valor_csll", v.ValorCsll);
  o->AddPair("valor_materiais", 0);
  o->AddPair("codigo_obra", n.ConstrucaoCivil.CodigoObra);
  o->AddPair("nr_art", n.ConstrucaoCivil.Art);
  o->AddPair("motivo_canc", "");
  o->AddPair("itens", GerarItens());
  return o;
}

std::unique_ptr<TVexaJSONArray> TNFSeW_XTRTecnologia::GerarItens() {
  auto itens = std::make_unique<TVexaJSONArray>();
  const auto& lista = NFSe->Servico.ItemServico;
  for (int i = 0; i < lista.Count(); ++i) {
    const TItemServicoCollectionItem& s = *lista.Items(i);
    auto item = std::make_unique<TVexaJSONObject>();
    item->AddPair("item", i + 1);
    item->AddPair("descricao", s.Descricao);
    item->AddPair("valor_total", s.ValorTotal);
    // Any value other than snSim, an unset one included, counts as not taxable.
    item->AddPair("tributavel", s.Tributavel == snSim ? "S" : "N");
    itens->AddElementJSON(std::move(item));
  }
  return itens;
}

}  // namespace vexa
