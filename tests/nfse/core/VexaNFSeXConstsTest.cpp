/*
 * Pins the texts the NFS-e core reports: the table of coded messages, the lot limit messages built
 * from numbers, some single constants and the list of field descriptions. Expected texts are
 * literals compared exactly, so a changed accent, full stop or trailing space fails. Order is
 * checked as well as content, because the message table is compared by position and the
 * descriptions are read by index.
 */
#include "VexaNFSeXConsts.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

// The reference table, written out here on its own so a changed message shows up.
TEST(NFSeXConsts, EveryCodeHasItsExactMessage) {
  // Entries must stand in the same order as the library's table, since both are walked with one
  // index. The texts of X215, X216, X800, X801 and X999 end in a colon and a space, and that
  // trailing space is part of the expected value. X004 has no full stop, unlike its neighbours.
  const std::vector<std::pair<std::string, std::string>> esperado = {
      {"X001", "Serviço não implementado pelo Provedor."},
      {"X002", "Nenhum RPS adicionado ao componente."},
      {"X004", "Nenhum Evento adicionado ao componente"},
      {"X101", "Número do Protocolo não informado."},
      {"X102", "Número do RPS não informado."},
      {"X103", "Série do Rps não informada."},
      {"X104", "Tipo do Rps não informado."},
      {"X105", "Número Inicial da NFSe não informado."},
      {"X106", "Número Final da NFSe não informado."},
      {"X107", "Pedido de Cancelamento não informado."},
      {"X108", "Número da NFSe não informado."},
      {"X109", "Código de Cancelamento não informado."},
      {"X110", "Motivo do Cancelamento não informado."},
      {"X111", "Número do Lote não informado."},
      {"X112", "Série da NFSe não informada."},
      {"X113", "Valor da NFSe não informado."},
      {"X115", "Data Inicial não informada."},
      {"X116", "Data Final não informada."},
      {"X117", "Código de Verificação/Validação não informado."},
      {"X118", "Chave da NFSe não informada."},
      {"X119", "Emitente.WSUser não informado."},
      {"X120", "Emitente.WSSenha não informada."},
      {"X121", "Cadastro Econômico não informado."},
      {"X122", "Data Emissão da NFSe não informada."},
      {"X123", "Código do Serviço não informado."},
      {"X124", "Emitente.WSChaveAcesso não informada."},
      {"X125", "Emitente.WSChaveAutoriz não informada."},
      {"X126", "Chave da DPS não informada."},
      {"X127", "CNPJ do Tomador não informado."},
      {"X128", "NSU não informado."},
      {"X129", "Emitente.InscMun não informada."},
      {"X130", "Emitente.CNPJ não informado."},
      {"X131", "Data de Competencia não informada."},
      {"X132", "Página de retorno da consulta não informada."},
      {"X133", "Geral.CNPJPrefeitura não informado."},
      {"X134", "Número da NFSe ou RPS não informado."},
      {"X135", "Número da NFSe Substituta não informado."},
      {"X136", "Data de Recibo não informada."},
      {"X201", "WebService retornou um XML vazio."},
      {"X202", "Lista de NFSe não encontrada! (ListaNfse)"},
      {"X203", "Não foi retornado nenhuma NFSe."},
      {"X204", "Confirmação do Cancelamento não encontrada."},
      {"X205", "Retorno da Substituição não encontrado."},
      {"X206", "Nfse Substituida não encontrada."},
      {"X207", "Nfse Substituidora não encontrada."},
      {"X208", "Não foi retornado nenhum Rps."},
      {"X209", "Retorno do Cancelamento não encontrado."},
      {"X210", "Nfse do Cancelamento não encontrada."},
      {"X211", "Não foi retornado nenhum Evento."},
      {"X212", "Não foi retornado nenhum JSON."},
      {"X213", "Não foi retornado nenhum Token."},
      {"X214", "Não foi retornado nenhum DANFSE, chave/ambiente pode estar errado."},
      {"X215", "Erro ao Ler o Retorno: "},
      {"X216", "Retorno de outro documento: "},
      {"X800", "Erro de Validação: "},
      {"X801", "Erro ao Assinar: "},
      {"X999", "Erro de Conexão: "},
  };
  const auto& tabela = CodigosMensagensNFSe();
  // Must stop the test on a mismatch: the loop indexes the library's table with the length of the
  // expected one and could otherwise read past its end.
  ASSERT_EQ(tabela.size(), esperado.size());
  for (size_t i = 0; i < esperado.size(); ++i) {
    // Adds the code to any failure inside the loop, which would otherwise show only the differing
    // texts.
    SCOPED_TRACE(esperado[i].first);
    EXPECT_EQ(tabela[i].Codigo, esperado[i].first);
    EXPECT_EQ(tabela[i].Mensagem, esperado[i].second);
    // Checks the lookup by code as well as the position, so both ways of reaching a message give
    // the same text.
    EXPECT_EQ(MensagemDoCodigo(esperado[i].first), esperado[i].second);
    EXPECT_EQ(tabela[i].Codigo.size(), 4u);
  }
  // A code without an entry yields an empty text and no exception. X114 is a gap in the numbering;
  // X003 is missing because its text depends on numbers and comes from Desc003.
  EXPECT_EQ(MensagemDoCodigo("X114"), "");
  EXPECT_EQ(MensagemDoCodigo("X003"), "");
  EXPECT_EQ(Cod101, "X101");
  EXPECT_EQ(Desc119, "Emitente.WSUser não informado.");
}

TEST(NFSeXConsts, LotLimitMessagesCarryTheLimitAndTheCount) {
  EXPECT_EQ(Cod003, "X003");
  // The limit is the first argument and the count the second. Both are integers, so swapping them
  // would compile; 50 and 51 differ to expose that.
  EXPECT_EQ(Desc003(50, 51), "Conjunto de RPS transmitidos (máximo de 50 RPS) excedido. Quantidade atual: 51");
  EXPECT_EQ(Cod005, "X005");
  // Here the limit is a minimum: a lot of 1 falls short of 2, and the text omits "excedido".
  EXPECT_EQ(Desc005(2, 1), "Conjunto de RPS transmitidos (mínimo de 2 RPS). Quantidade atual: 1");
}

TEST(NFSeXConsts, OtherMessagesOfTheCore) {
  EXPECT_EQ(MsgServicoNaoImplementado("Cancelar NFSe"), "Serviço Cancelar NFSe não implementado para este provedor.");
  EXPECT_EQ(ERR_SEM_PROVEDOR, "Nenhum provedor selecionado");
  EXPECT_EQ(ERR_SEM_URL_HOM,
            "Não informado a URL de Homologação, favor entrar em contato com a Prefeitura ou Provedor.");
  // The constant stops right before the number, so the caller appends the limit, such as 99, with
  // no space added.
  EXPECT_EQ(std::string(ERR_MSG_MAIOR_MAXIMO) + "99",
            "Número de ocorrências maior que o máximo permitido - Máximo 99");
}

TEST(NFSeXConsts, FieldDescriptionsInDeclarationOrder) {
  const auto& d = DescricoesCamposNFSe();
  // Guards the fixed indexes below; an added description changes this count and, if inserted
  // early, shifts positions 30 and 35.
  ASSERT_EQ(d.size(), 85u);
  EXPECT_EQ(d.front(), "Numero do RPS");
  EXPECT_EQ(d[30], "Chechin");
  EXPECT_EQ(d[35], "Conteúdo do campo livre.");
  EXPECT_EQ(d.back(), "Chave da NFS-e referenciada");
  // "Inscrição Municipal" is declared twice; every other text once.
  std::multiset<std::string_view> vistos(d.begin(), d.end());
  // The views compare by content, not by address, so two separate declarations with equal text
  // count as 2.
  EXPECT_EQ(vistos.count("Inscrição Municipal"), 2u);
  // 85 entries minus the one repeat leave 84 distinct texts; any further duplicate would lower
  // this number.
  EXPECT_EQ(std::set<std::string_view>(d.begin(), d.end()).size(), 84u);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
